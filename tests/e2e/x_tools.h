// Driving an X display from outside, as a user would: xdotool for keys held
// across frames, relative pointer motion, clicks and window lookups,
// bb-xclose for the close request, xwininfo for the window's place.
#pragma once

#include <string>
#include <vector>

// build/bin/bb-xclose, fixed when the tests are built (BB_XCLOSE overrides it).
std::string XClosePath();

// Runs a command with DISPLAY set; its exit code (-1 when it could not run).
// Output goes to outText when given.
int RunTool(const std::string& display, const std::vector<std::string>& argv,
            std::string* outText = nullptr);

unsigned long FindWindowByTitle(const std::string& display, const std::string& titleRegex,
                                int timeoutMs);  // 0 when not found in time
// A key is read from the keyboard's state once a pass, so it must be down
// across a whole pass: some 15 frames at 60 Hz, room for a loaded machine.
inline constexpr int HoldKeyMs = 250;
bool KeyDown(const std::string& display, const std::string& key);  // xdotool key names
bool KeyUp(const std::string& display, const std::string& key);
bool HoldKey(const std::string& display, const std::string& key, int holdMs = HoldKeyMs);
// Down, held across several frames, up: a tap shorter than a frame is missed.
bool MovePointerBy(const std::string& display, int dx, int dy);           // relative motion
bool ClickLeft(const std::string& display);                               // left button down and up
bool SendCloseRequest(const std::string& display, unsigned long window);  // WM_DELETE_WINDOW
// Waits until the program's relative pointer mode is on (held) or off, as
// the system cursor shows it: while on, a cursor sent far away stops at the
// corner of the 600 x 200 window at (0, 0). Motion sent before it is on is
// lost, and it is on only while the window has the focus. Moves the cursor.
bool WaitForPointerHeld(const std::string& display, bool held, int timeoutMs = 5000);

struct WindowInfo {
  std::string title;
  int x = -1, y = -1;  // absolute position of the client area's top-left corner
  int width = 0, height = 0;
};
bool QueryWindow(const std::string& display, unsigned long window, WindowInfo& info);  // xwininfo
