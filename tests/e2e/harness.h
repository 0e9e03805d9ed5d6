// Runs the real program on a private display server and drives it from
// outside, as a user would. On X11: a private Xvfb, keys held across frames
// and relative pointer motion through xdotool, a close request through
// bb-xclose, screenshots of the client area through Xlib. On Wayland: a
// private headless sway run as an unprivileged uid, input through the
// virtual pointer and keyboard of bb-wlinput, the close request and focus
// through swaymsg, screenshots through grim. Every process it starts is
// ended by its own pid.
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
// Private headless compositor (sway) with a virtual pointer and keyboard
// ---------------------------------------------------------------------------

std::string WlInputPath();   // bb-wlinput, empty when it was not built
std::string WlWindowPath();  // bb-wlwindow, empty when it was not built

struct Compositor {
  pid_t pid = -1;
  std::string runtimeDir;      // its XDG_RUNTIME_DIR, also used by the clients
  std::string waylandDisplay;  // socket name inside runtimeDir
  std::string swaySocket;      // its IPC socket, for swaymsg
  pid_t inputPid = -1;         // bb-wlinput, held open for the whole session
  int inputIn = -1, inputOut = -1;
};

// sway 1.7 on the headless backend as uid 4242 (sway refuses root), one
// 1280 x 720 output, no Xwayland, no borders, pointer constraints honoured,
// the program's window floated to (0, 0) and bb-wlwindow's to (700, 400) by
// window rules; then bb-wlinput on its seat with the cursor at (cursorX,
// cursorY). false with the reason in whyNot when any of it fails.
bool StartCompositor(Compositor& compositor, std::string* whyNot, int cursorX = 300,
                     int cursorY = 100);
void StopCompositor(Compositor& compositor);  // input client, then sway, each by pid
// Environment a client needs to reach the compositor (its variables set,
// DISPLAY unset).
std::vector<std::string> CompositorEnv(const Compositor& compositor);
// One bb-wlinput line ("move 3 4", "key 57 1", ...), answered once taken.
bool SendInput(Compositor& compositor, const std::string& line);
// swaymsg against this compositor: exit code, output in outText when given.
int SwayMsg(const Compositor& compositor, const std::vector<std::string>& args,
            std::string* outText = nullptr);

// A window in sway's tree, found by its exact title.
struct SwayWindow {
  long id = 0;  // sway's container id
  int x = 0, y = 0, width = 0, height = 0;
  bool focused = false;
};
bool FindSwayWindow(const Compositor& compositor, const std::string& title, SwayWindow& window);
// Gives it the focus and waits until sway reports it focused.
bool FocusSwayWindow(const Compositor& compositor, const std::string& title);
// bb-wlwindow's plain white window, titled OtherWindowTitle, which sway's
// rule puts at (700, 400); its output tells when the cursor enters it.
inline constexpr const char* OtherWindowTitle = "bb other window";
struct WlOtherWindow {
  pid_t pid = -1;
  int out = -1;  // its standard output: "shown", then "enter" / "leave"
};
bool OpenWlOtherWindow(const Compositor& compositor, int width, int height,
                       WlOtherWindow& other);  // false when it did not show within 5 s
bool WaitWlOtherLine(WlOtherWindow& other, const std::string& line, int timeoutMs);
void CloseWlOtherWindow(WlOtherWindow& other);  // ends it by its pid
bool GrabScreenArea(const Compositor& compositor, int x, int y, int width, int height,
                    Image& image);  // grim, without the cursor

// ---------------------------------------------------------------------------
// A whole session: server, program, its window and a connection for grabs
// ---------------------------------------------------------------------------

enum class Driver { X11, Wayland };
const char* DriverName(Driver driver);  // "X11", "Wayland"

struct Session {
  Driver driver = Driver::X11;
  XServer server;         // X11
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
// *serverMissing false.
bool StartSession(Session& session, Driver driver, const std::vector<std::string>& extraEnv,
                  std::string* whyNot, bool* serverMissing);
void EndSession(Session& session);  // closes the connection, stops program and server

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

// Milliseconds from a monotonic clock, for timing what the screen shows.
double NowMs();
void SleepMs(int ms);
// A new empty file under /tmp named from `prefix`; its path, "" when none could be made.
std::string MakeTempFile(const std::string& prefix);

// The preloaded shim that logs each swap's time (bb-swap-shim.so, fixed when
// the tests are built), and its log as NowMs() milliseconds.
std::string SwapShimPath();
std::vector<double> ReadSwapLog(const std::string& path);
