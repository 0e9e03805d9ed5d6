// Runs the real program on a private X server and drives it from outside, as
// a user would: keys held across frames and relative pointer motion through
// xdotool, a close request through bb-xclose, screenshots of the client area
// through Xlib. Every process it starts is ended by its own pid.
//
// Reused by the fault tests; keep the interface stable.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Paths fixed when the tests are built (overridable through the environment
// variables BB_PROGRAM and BB_XCLOSE).
std::string ProgramPath();  // build/bin/button-bench
std::string XClosePath();   // build/bin/bb-xclose

// ---------------------------------------------------------------------------
// Private X server
// ---------------------------------------------------------------------------

struct XServer {
  pid_t pid = -1;
  std::string display;  // ":N", chosen free by the server itself
};

bool StartXServer(XServer& server);
// Xvfb -displayfd (the server picks a free number) -noreset, 1280x800x24, no
// window manager. Waits until the server accepts connections. false on failure.
void StopXServer(XServer& server);  // SIGTERM then SIGKILL to its pid, reaped

// ---------------------------------------------------------------------------
// The program
// ---------------------------------------------------------------------------

struct ProgramRun {
  pid_t pid = -1;
  std::string stderrPath;  // everything the program wrote to standard error
  bool exited = false;
  int exitCode = -1;       // valid once exited; 128 + signal when killed
  std::string stderrText;  // kept when it is reaped (the file is removed then)
};

// Environment changes for the child: "NAME=value" sets, "NAME" alone unsets.
bool StartProgram(ProgramRun& run, const std::string& path, const std::vector<std::string>& env);
// With display ":N": DISPLAY=:N and SDL_VIDEODRIVER=x11 unless env says otherwise.
bool StartProgramOn(ProgramRun& run, const std::string& display,
                    const std::vector<std::string>& extraEnv = {});
bool WaitProgram(ProgramRun& run, int timeoutMs);  // true once it has exited
bool ProgramAlive(ProgramRun& run);                // reaps it when it has ended
void StopProgram(ProgramRun& run);                 // SIGTERM, then SIGKILL, reaped
std::string ProgramStderr(const ProgramRun& run);  // contents of stderrPath

// ---------------------------------------------------------------------------
// Driving it
// ---------------------------------------------------------------------------

// Runs a command with DISPLAY set; its exit code (-1 when it could not run).
// Output goes to outText when given.
int RunTool(const std::string& display, const std::vector<std::string>& argv,
            std::string* outText = nullptr);

unsigned long FindWindowByTitle(const std::string& display, const std::string& titleRegex,
                                int timeoutMs);                    // 0 when not found in time
bool KeyDown(const std::string& display, const std::string& key);  // xdotool key names
bool KeyUp(const std::string& display, const std::string& key);
bool HoldKey(const std::string& display, const std::string& key, int holdMs = 100);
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

// ---------------------------------------------------------------------------
// Pictures
// ---------------------------------------------------------------------------

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // rows top first, 4 bytes a pixel
};
const std::uint8_t* PixelAt(const Image& image, int x, int y);

struct XConnection;  // an open Xlib connection, for fast repeated grabs
XConnection* OpenXConnection(const std::string& display);  // null on failure
void CloseXConnection(XConnection* connection);
bool GrabWindow(XConnection* connection, unsigned long window, Image& image);
// The window's whole client area as shown on the screen (alpha set to 255).

bool DecodePng(const std::uint8_t* bytes, std::size_t length, Image& image);
// Any PNG, as 8-bit RGBA samples as stored (no gamma or colour correction).
bool ReadPng(const std::string& path, Image& image);  // the same, from a file
bool WritePng(const std::string& path, const Image& image);

// ---------------------------------------------------------------------------
// A whole session: server, program, its window and a connection for grabs
// ---------------------------------------------------------------------------

struct Session {
  XServer server;
  ProgramRun program;
  unsigned long window = 0;
  XConnection* connection = nullptr;
};

inline constexpr const char* WindowTitleRegex = "^inlcude test$";

bool StartSession(Session& session, const std::vector<std::string>& extraEnv = {});
// Server, program, window found (within 10 s), connection open. On failure
// everything started so far is stopped again.
void EndSession(Session& session);  // closes the connection, stops program and server

// Milliseconds from a monotonic clock, for timing what the screen shows.
double NowMs();
void SleepMs(int ms);
