// A whole session on either driver: the display server, the program, its
// window and a way of grabbing it, and the same acts on both drivers.
#pragma once

#include <string>
#include <vector>

#include "tests/e2e/image.h"
#include "tests/e2e/program.h"
#include "tests/e2e/sway.h"
#include "tests/e2e/window_manager.h"
#include "tests/e2e/x_connection.h"
#include "tests/e2e/x_tools.h"
#include "tests/e2e/xvfb.h"

enum class Driver { X11, Wayland };
const char* DriverName(Driver driver);  // "X11", "Wayland"

struct Session {
  Driver driver = Driver::X11;
  XServer server;         // X11
  WindowManagerRun wm;    // X11: none, or the one the program runs under
  Compositor compositor;  // Wayland
  ProgramRun program;
  unsigned long window = 0;  // X window id, or sway's container id
  SwayWindow placed;         // Wayland: where sway shows the window
  XConnection* connection = nullptr;
};

inline constexpr const char* WindowTitle = "inlcude test";
inline constexpr const char* WindowTitleRegex = "^inlcude test$";

bool StartSession(Session& session, const std::vector<std::string>& extraEnv = {});
// Server, program, window found (within 10 s), connection open. On failure
// everything started so far is stopped again.
// On either driver. When the display server itself cannot start, false with
// *serverMissing set and the reason in whyNot; any later failure leaves
// *serverMissing false. On X11 the window manager `wm`, if any, starts
// before the program.
bool StartSession(Session& session, Driver driver, const std::vector<std::string>& extraEnv,
                  std::string* whyNot, bool* serverMissing, WindowManager wm = WindowManager::Bare);
// Closes the connection, stops the program, the window manager and the server.
void EndSession(Session& session);

// The same acts on either driver. Key names are xdotool's ("space",
// "Escape", "Return", "Tab", "Shift_L", "Shift_R", "a".."z").
bool MovePointerBy(Session& session, int dx, int dy);
// The same motion without starting a tool: XTest on the session's own
// connection, or one bb-wlinput line; quick enough to send every few ms.
bool NudgePointer(Session& session, int dx, int dy);
bool ClickLeft(Session& session);
bool KeyDown(Session& session, const std::string& key);
bool KeyUp(Session& session, const std::string& key);
bool HoldKey(Session& session, const std::string& key, int holdMs = HoldKeyMs);
bool SendCloseRequest(Session& session);
bool GrabWindow(Session& session, Image& image);  // the client area as shown
bool WindowStillShown(Session& session);          // the program's window is still there
// Until the program's loop runs with the focus, so that input reaches it:
// on X11 until relative mode holds the cursor (WaitForPointerHeld), on
// Wayland (where a jump of the cursor would reach the program as motion)
// until sway reports the window focused, a frame with the buttons shows and
// motion moves the program's pointer (then clamped back to (0, 0)). false
// when either does not come within 5 s.
bool WaitUntilDriven(Session& session);
