/*
 * Runs the program under test as a child process on a display server of its own, Xvfb or a
 * headless sway, and drives it from outside with synthetic input while reading its pixels back.
 * StartSession brings up the server, then the program, then finds its window; the Session it fills
 * is what the input, grab and wait functions branch on by driver. EndSession takes it down again,
 * also after a partial start. X11 goes through command-line tools and one Xlib connection, Wayland
 * through swaymsg, grim and a long-lived input helper that answers each line. The waits poll
 * against a deadline on a steady clock.
 */
#include "tests/e2e/harness.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/e2e/scene_pictures.h"

#ifndef BB_PROGRAM_PATH
// StartProgram uses execl, which does not search PATH, so this bare name is looked up in the
// working directory. The tool named below it runs through execvp and is searched for on PATH.
#define BB_PROGRAM_PATH "button-bench"
#endif
#ifndef BB_XCLOSE_PATH
#define BB_XCLOSE_PATH "bb-xclose"
#endif
#ifndef BB_WLINPUT_PATH
#define BB_WLINPUT_PATH ""
#endif
#ifndef BB_WLWINDOW_PATH
#define BB_WLWINDOW_PATH ""
#endif

namespace {

// A variable that is set but empty counts as unset, so BB_PROGRAM= in a shell still gives the
// built-in path.
std::string EnvOr(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

// Applied in the child between fork and exec.
void ApplyEnv(const std::vector<std::string>& env) {
  // An entry with '=' sets a variable and one without removes it: "DISPLAY=:3" sets DISPLAY to :3,
  // a bare "WAYLAND_DISPLAY" unsets what was inherited from the surrounding desktop. Only the
  // first '=' splits, so a value may hold more of them. Entries apply in order, so a later one
  // wins.
  for (const std::string& entry : env) {
    auto eq = entry.find('=');
    if (eq == std::string::npos) {
      unsetenv(entry.c_str());
    } else {
      setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
    }
  }
}

// The pointers reach into argv's own strings, so the result is good only while argv lives
// unchanged. The closing null is the end mark exec needs.
std::vector<char*> ArgvOf(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (const std::string& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

// Child side of every spawn: a child that outlives a crashed test would hold
// its display or its window, so it dies with the test process.
void PrepareChild() {
  // Set before the exec because the setting lasts across an ordinary one; StartCompositor has the
  // case where it does not.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The signal mask is inherited through fork and exec. Emptying it makes sure that the SIGTERM
  // sent by Terminate is not held back because the test process had it blocked.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

// A file that cannot be opened leaves fd as inherited and reports nothing. The mode counts only
// when flags hold O_CREAT, as for sway's log. The copy made by dup2 survives the exec.
void RedirectTo(int fd, const char* path, int flags) {
  int file = open(path, flags, 0600);
  if (file >= 0) {
    dup2(file, fd);
    close(file);
  }
}

// Ends a child by its pid: a polite signal first, then a hard one.
int Terminate(pid_t pid) {
  // kill() reads 0 and negative numbers as whole groups of processes, so they must not get past
  // this check. The stop functions store -1 once they are done, which turns a second stop into a
  // no-op.
  int status = 0;
  if (pid <= 0) return status;
  kill(pid, SIGTERM);
  // 200 tries of 5 ms give the child about a second to end by itself before SIGKILL.
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    SleepMs(5);
  }
  kill(pid, SIGKILL);
  // This wait may block, since SIGKILL cannot be caught or ignored. It also collects the child, so
  // that no zombie stays behind.
  waitpid(pid, &status, 0);
  return status;
}

// The shell's convention: a normal exit keeps its code and a signal gives 128 plus its number, so
// a segmentation fault (11) reads as 139 and a plain SIGTERM (15) as 143.
int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// A missing file reads as an empty string, with no error; ReadPng takes that as its failure.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A child's status can be collected only once, so this runs exactly when a waitpid has succeeded
// and saves what later calls ask for. The pid is dropped because the system may give the number to
// another process. The stderr file is read before it is removed; from then on stderrText is the
// only copy.
void Reaped(ProgramRun& run, int status) {
  run.exited = true;
  run.exitCode = ExitCodeOf(status);
  run.pid = -1;
  run.stderrText = ReadFile(run.stderrPath);
  unlink(run.stderrPath.c_str());
}

}  // namespace

// The environment is asked at each call, so another program or helper can be put in at run time
// without a rebuild. The three functions below work the same way.
std::string ProgramPath() {
  return EnvOr("BB_PROGRAM", BB_PROGRAM_PATH);
}
std::string XClosePath() {
  return EnvOr("BB_XCLOSE", BB_XCLOSE_PATH);
}
std::string WlInputPath() {
  return EnvOr("BB_WLINPUT", BB_WLINPUT_PATH);
}
std::string WlWindowPath() {
  return EnvOr("BB_WLWINDOW", BB_WLWINDOW_PATH);
}

// A steady clock does not jump when the system time is set, so the deadlines built on it hold. Its
// zero point is arbitrary: only differences between two calls mean anything.
double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void SleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Fixed when the harness is built, with no environment override like the paths above.
std::string SwapShimPath() {
  return BB_SWAP_SHIM_PATH;
}

std::vector<double> ReadSwapLog(const std::string& path) {
  // The log holds integers in nanoseconds, returned in milliseconds, the unit of NowMs: 16700000
  // becomes 16.7. Reading stops at the first thing that is not an integer, and a missing file
  // gives an empty list.
  std::vector<double> stamps;
  std::ifstream in(path);
  long long ns = 0;
  while (in >> ns) stamps.push_back(static_cast<double>(ns) / 1e6);
  return stamps;
}

// mkstemp replaces the six X in place and creates the file, so the name is taken from then on. The
// empty file stays and is the caller's to remove; an empty result means failure.
std::string MakeTempFile(const std::string& prefix) {
  std::string pattern = "/tmp/" + prefix + "-XXXXXX";
  int file = mkstemp(pattern.data());
  if (file < 0) return "";
  close(file);
  return pattern;
}

// ---------------------------------------------------------------------------
// X server
// ---------------------------------------------------------------------------

bool StartXServer(XServer& server) {
  // Close-on-exec makes the child's two original ends vanish at exec, leaving only the copy on
  // descriptor 3. The pipe therefore reaches its end when the server dies.
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (pid == 0) {
    PrepareChild();
    dup2(fds[1], 3);  // dup2 clears close-on-exec on the copy
    RedirectTo(0, "/dev/null", O_RDONLY);
    RedirectTo(1, "/dev/null", O_WRONLY);
    RedirectTo(2, "/dev/null", O_WRONLY);
    // With -displayfd the server picks a free display number itself, so several runs can go side
    // by side. -noreset keeps it from resetting when its last client leaves, which matters because
    // each tool run connects and disconnects.
    execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x800x24", "-noreset",
           "-nolisten", "tcp", static_cast<char*>(nullptr));
    // _exit skips the exit handlers and unwritten stdio buffers copied from the test process. 127
    // is the shell's code for a command that could not be run.
    _exit(127);
  }
  // While the parent kept its write end open, the read below would never see the end of the pipe.
  close(fds[1]);
  server.pid = pid;

  // The server writes its display number once it accepts connections.
  std::string number;
  double deadline = NowMs() + 15000;
  while (NowMs() < deadline) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      char buffer[32];
      ssize_t n = read(fds[0], buffer, sizeof buffer);
      // The server ended without an answer, for example because Xvfb is not installed, so the rest
      // of the 15 seconds need not be waited out.
      if (n <= 0) break;
      number.append(buffer, static_cast<std::size_t>(n));
      if (number.find('\n') != std::string::npos) break;
    }
  }
  close(fds[0]);
  // "99" and a newline give the display ":99". An answer without a newline may be cut short and
  // counts as no answer; the child is then stopped here, so the caller has nothing to clean up.
  auto end = number.find('\n');
  if (end == std::string::npos || end == 0) {
    StopXServer(server);
    return false;
  }
  server.display = ":" + number.substr(0, end);
  return true;
}

void StopXServer(XServer& server) {
  Terminate(server.pid);
  server.pid = -1;
}

// ---------------------------------------------------------------------------
// Program
// ---------------------------------------------------------------------------

bool StartProgram(ProgramRun& run, const std::string& path, const std::vector<std::string>& env) {
  // The file is created before the fork so that the parent knows its name. run is overwritten as a
  // whole, so a program it still holds must be stopped first or its pid is lost.
  std::string stderrPath = MakeTempFile("bb-e2e-stderr");
  if (stderrPath.empty()) return false;
  run = ProgramRun{};
  run.stderrPath = stderrPath;
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    PrepareChild();
    ApplyEnv(env);
    RedirectTo(0, "/dev/null", O_RDONLY);
    RedirectTo(1, "/dev/null", O_WRONLY);
    RedirectTo(2, stderrPath.c_str(), O_WRONLY | O_TRUNC);
    execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Success means only that the fork worked. A path that cannot be executed shows up later, as a
  // program that has exited with code 127.
  run.pid = pid;
  return true;
}

bool StartProgramOn(ProgramRun& run, const std::string& display,
                    const std::vector<std::string>& extraEnv) {
  // extraEnv goes last, and as entries apply in order, a test can override even these settings.
  std::vector<std::string> env = {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11", "WAYLAND_DISPLAY"};
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  return StartProgram(run, ProgramPath(), env);
}

bool ProgramAlive(ProgramRun& run) {
  // Asking is what collects the child: the first call after its end saves exit code and stderr
  // through Reaped, and later calls answer from run.exited. This is why run is not const.
  if (run.exited || run.pid <= 0) return false;
  int status = 0;
  if (waitpid(run.pid, &status, WNOHANG) == run.pid) {
    Reaped(run, status);
    return false;
  }
  return true;
}

// The program is asked before the clock, so a timeout of 0 still checks once. A run that was never
// started leaves the loop at once and gives false, since it has not exited either.
bool WaitProgram(ProgramRun& run, int timeoutMs) {
  double deadline = NowMs() + timeoutMs;
  while (ProgramAlive(run)) {
    if (NowMs() >= deadline) return false;
    SleepMs(2);
  }
  return run.exited;
}

void StopProgram(ProgramRun& run) {
  // A program that has already ended keeps its own exit code. Otherwise the code tells how it took
  // the signal: 143 when SIGTERM killed it, its own code when it handled the signal and exited.
  if (!ProgramAlive(run)) return;
  Reaped(run, Terminate(run.pid));
}

std::string ProgramStderr(const ProgramRun& run) {
  // While the program runs this is what it has written so far; after its end the file is gone and
  // the saved text answers.
  return run.exited ? run.stderrText : ReadFile(run.stderrPath);
}

// ---------------------------------------------------------------------------
// Tools
// ---------------------------------------------------------------------------

namespace {

// Runs one tool to its end and returns its exit code: 127 when it could not be executed, -1 when
// it could not be started at all or ran past the deadline. With outText null the output is thrown
// away.
int RunToolWith(const std::vector<std::string>& env, const std::vector<std::string>& argv,
                std::string* outText) {
  int fds[2] = {-1, -1};
  if (outText && pipe2(fds, O_CLOEXEC) != 0) return -1;
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    PrepareChild();
    ApplyEnv(env);
    RedirectTo(0, "/dev/null", O_RDONLY);
    if (outText) {
      dup2(fds[1], 1);
    } else {
      RedirectTo(1, "/dev/null", O_WRONLY);
    }
    RedirectTo(2, "/dev/null", O_WRONLY);
    std::vector<char*> args = ArgvOf(argv);
    execvp(args[0], args.data());
    _exit(127);
  }
  // A tool talking to a server that died could hang; bound it.
  double deadline = NowMs() + 10000;
  // The output is drained before the wait for the exit. A pipe holds a limited amount, 64 KiB by
  // default on Linux, and a 600 x 200 picture from grim is 360000 bytes: waiting first would leave
  // the tool blocked in its write until the deadline.
  if (outText) {
    close(fds[1]);
    outText->clear();
    char buffer[4096];
    while (NowMs() < deadline) {
      pollfd p{fds[0], POLLIN, 0};
      // A quiet 50 ms is no error, it only lets the loop look at the deadline again.
      if (poll(&p, 1, 50) <= 0) continue;
      ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      outText->append(buffer, static_cast<std::size_t>(n));
    }
    // Should the deadline have cut the reading short, a tool that goes on writing now gets SIGPIPE
    // and does not hang.
    close(fds[0]);
  }
  int status = 0;
  // Shares the deadline with the reading above, so both together take about ten seconds at most,
  // plus the time Terminate needs.
  while (waitpid(pid, &status, WNOHANG) != pid) {
    if (NowMs() > deadline) {
      Terminate(pid);
      return -1;
    }
    SleepMs(1);
  }
  return ExitCodeOf(status);
}

}  // namespace

int RunTool(const std::string& display, const std::vector<std::string>& argv,
            std::string* outText) {
  return RunToolWith({"DISPLAY=" + display}, argv, outText);
}

unsigned long FindWindowByTitle(const std::string& display, const std::string& titleRegex,
                                int timeoutMs) {
  double deadline = NowMs() + timeoutMs;
  // The search runs at least once, even with a timeout of 0. strtoul stops at the first newline,
  // so of several matching windows the first listed is taken. 0 is no valid window id and stands
  // for not found.
  do {
    std::string out;
    if (RunTool(display, {"xdotool", "search", "--name", titleRegex}, &out) == 0) {
      unsigned long id = std::strtoul(out.c_str(), nullptr, 10);
      if (id != 0) return id;
    }
    SleepMs(50);
  } while (NowMs() < deadline);
  return 0;
}

bool KeyDown(const std::string& display, const std::string& key) {
  return RunTool(display, {"xdotool", "keydown", key}) == 0;
}

bool KeyUp(const std::string& display, const std::string& key) {
  return RunTool(display, {"xdotool", "keyup", key}) == 0;
}

bool HoldKey(const std::string& display, const std::string& key, int holdMs) {
  bool down = KeyDown(display, key);
  // The release is sent even when the press failed, so that no key stays down for the next step.
  // The overloads for a Session keep to the same rule.
  SleepMs(holdMs);
  bool up = KeyUp(display, key);
  return down && up;
}

// The "--" ends xdotool's options; without it a negative distance such as -10 would be read as
// one.
bool MovePointerBy(const std::string& display, int dx, int dy) {
  return RunTool(display, {"xdotool", "mousemove_relative", "--", std::to_string(dx),
                           std::to_string(dy)}) == 0;
}

bool ClickLeft(const std::string& display) {
  return RunTool(display, {"xdotool", "click", "1"}) == 0;
}

// Tries to send the cursor to (900, 600), far outside the 600 x 200 window at the screen's corner.
// While the program holds the cursor it stops at the last pixel, (599, 199); otherwise it arrives.
// With held false the function waits for the second case. The space after 199 keeps a longer
// number from matching. The cursor is left wherever the last try put it.
bool WaitForPointerHeld(const std::string& display, bool held, int timeoutMs) {
  double deadline = NowMs() + timeoutMs;
  for (;;) {
    std::string where;
    if (RunTool(display, {"xdotool", "mousemove", "900", "600"}) == 0 &&
        RunTool(display, {"xdotool", "getmouselocation"}, &where) == 0 &&
        (where.find("x:599 y:199 ") != std::string::npos) == held) {
      return true;
    }
    if (NowMs() >= deadline) return false;
    SleepMs(20);
  }
}

bool SendCloseRequest(const std::string& display, unsigned long window) {
  return RunTool(display, {XClosePath(), std::to_string(window)}) == 0;
}

bool QueryWindow(const std::string& display, unsigned long window, WindowInfo& info) {
  std::string out;
  if (RunTool(display, {"xwininfo", "-id", std::to_string(window)}, &out) != 0) return false;
  info = WindowInfo{};
  auto first = out.find('"');
  // The title ends at a quote that closes its line, so quotes within it survive: a line ending in
  // "a "b" c" gives a "b" c.
  auto last = out.find("\"\n", first == std::string::npos ? 0 : first + 1);
  if (first != std::string::npos && last != std::string::npos) {
    info.title = out.substr(first + 1, last - first - 1);
  }
  // Picks the number after a label that starts its own line, so that the same word inside a longer
  // label does not match: "  Width: 600" gives 600. A label that is not there gives -1, which for
  // x and y is also a possible position.
  auto field = [&out](const char* label) {
    std::smatch m;
    std::regex re(std::string("\\n\\s*") + label + ":\\s*(-?[0-9]+)");
    return std::regex_search(out, m, re) ? std::stoi(m[1].str()) : -1;
  };
  info.x = field("Absolute upper-left X");
  info.y = field("Absolute upper-left Y");
  info.width = field("Width");
  info.height = field("Height");
  return true;
}

// ---------------------------------------------------------------------------
// Pictures
// ---------------------------------------------------------------------------

const std::uint8_t* PixelAt(const Image& image, int x, int y) {
  // Rows lie top first without padding, four bytes a pixel: (2, 1) in a picture 600 wide starts at
  // byte (600 + 2) * 4 = 2408. Nothing is checked, so x and y must lie inside the image, and the
  // pointer is good only until rgba is resized.
  return &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
}

// Owns the Display. It must end through CloseXConnection, since deleting it alone would leave the
// connection open.
struct XConnection {
  Display* display;
};

XConnection* OpenXConnection(const std::string& display) {
  Display* d = XOpenDisplay(display.c_str());
  return d ? new XConnection{d} : nullptr;
}

void CloseXConnection(XConnection* connection) {
  // Null is allowed because EndSession calls this for sessions that never got a connection. The
  // caller's pointer dangles afterwards, so EndSession clears it.
  if (!connection) return;
  XCloseDisplay(connection->display);
  delete connection;
}

namespace {

// Counts the zero bits below the mask: 0xFF0000 gives 16, 0xFF gives 0. The test for an empty mask
// keeps the loop from running forever.
int ShiftOf(unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// Xlib's default handler ends the process on an error such as a bad window id. This one lets the
// call fail, so that GrabWindow can return false.
int IgnoreXError(Display*, XErrorEvent*) {
  return 0;
}

}  // namespace

bool GrabWindow(XConnection* connection, unsigned long window, Image& image) {
  if (!connection) return false;
  Display* d = connection->display;
  auto previous = XSetErrorHandler(IgnoreXError);  // the window may be gone
  XWindowAttributes attributes;
  XImage* shot = nullptr;
  if (XGetWindowAttributes(d, window, &attributes)) {
    shot = XGetImage(d, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  }
  // X errors arrive asynchronously. The sync brings in any that are still under way while the
  // ignoring handler is in place; the handler is global to the process, so it is put back right
  // after.
  XSync(d, False);
  XSetErrorHandler(previous);
  if (!shot) return false;
  image.width = shot->width;
  image.height = shot->height;
  image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
  // The masks tell where each channel lies in a pixel: with red at 0xFF0000 the pixel 0x336699
  // gives 0x330000 >> 16 = 0x33. This counts on eight bits a channel, as on the 24-bit screen
  // StartXServer asks for.
  int rs = ShiftOf(shot->red_mask), gs = ShiftOf(shot->green_mask), bs = ShiftOf(shot->blue_mask);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      unsigned long p = XGetPixel(shot, x, y);
      std::uint8_t* out = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
      out[0] = static_cast<std::uint8_t>((p & shot->red_mask) >> rs);
      out[1] = static_cast<std::uint8_t>((p & shot->green_mask) >> gs);
      out[2] = static_cast<std::uint8_t>((p & shot->blue_mask) >> bs);
      out[3] = 255;
    }
  }
  XDestroyImage(shot);
  return true;
}

namespace {

// Read position in a PNG held in memory. offset never passes length, which is what the subtraction
// in ReadFromMemory relies on.
struct PngSource {
  const std::uint8_t* bytes;
  std::size_t length, offset;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  // Compares with what is left instead of adding to offset, so a huge count cannot wrap around.
  // png_error does not return: it jumps to the setjmp in DecodePng.
  if (count > source->length - source->offset) png_error(png, "truncated");
  std::memcpy(out, source->bytes + source->offset, count);
  source->offset += count;
}

}  // namespace

bool DecodePng(const std::uint8_t* bytes, std::size_t length, Image& image) {
  PngSource source{bytes, length, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  // An error inside libpng comes back here with a non-zero value, which skips the block. ok is set
  // as its last step, so it is true only after a complete read.
  if (info && !setjmp(png_jmpbuf(png))) {
    png_set_read_fn(png, &source, ReadFromMemory);
    png_read_info(png, info);
    // Samples as stored: no gamma or colour-profile handling is asked for.
    png_set_expand(png);
    // Together with the expansion these steps turn any kind of PNG into four 8-bit samples a
    // pixel: 16-bit samples are cut to 8, grey becomes three channels, and a picture without alpha
    // gets an opaque one. The buffer below counts on rows of exactly width * 4 bytes.
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Must follow the requests above, because it works out the row layout they lead to.
    png_read_update_info(png, info);
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    image.rgba.assign(static_cast<std::size_t>(image.width) * image.height * 4, 0);
    // The row pointers lead straight into image.rgba, which must not be resized until the rows are
    // read.
    std::vector<png_bytep> rows(image.height);
    for (int y = 0; y < image.height; ++y) rows[y] = &image.rgba[std::size_t(y) * image.width * 4];
    png_read_image(png, rows.data());
    ok = true;
  }
  png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  return ok;
}

bool ReadPng(const std::string& path, Image& image) {
  std::string bytes = ReadFile(path);
  return !bytes.empty() &&
         DecodePng(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), image);
}

bool WritePng(const std::string& path, const Image& image) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  if (info && !setjmp(png_jmpbuf(png))) {
    png_init_io(png, file);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
      png_write_row(png, &image.rgba[std::size_t(y) * image.width * 4]);
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, info ? &info : nullptr);
  // The file is closed first in either case, and the result of fclose counts, since buffered bytes
  // may fail to reach the disk only now.
  return std::fclose(file) == 0 && ok;
}

// ---------------------------------------------------------------------------
// Compositor
// ---------------------------------------------------------------------------

namespace {

// sway refuses to run as root; an id no account uses owns it and its files.
constexpr uid_t SwayUid = 4242;

// The program's window at the desktop's top-left corner, as on X11 without
// a window manager, and the other client's window clear of it. Without a
// seat section sway applies no pointer lock, and the program's relative
// motion would stop once the cursor left its window.
const char* SwayConfig = R"(xwayland disable
swaybg_command -
swaynag_command -
default_border none
default_floating_border none
focus_follows_mouse no
seat * pointer_constraint enable
for_window [title="^inlcude test$"] floating enable, move position 0 0
for_window [title="^bb other window$"] floating enable, move position 700 400
)";

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

std::string FindInDir(const std::string& dir, const std::string& prefix,
                      const std::string& suffix) {
  std::error_code error;
  // With an error code given, a directory that cannot be opened yields no entries instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    std::string name = entry.path().filename().string();
    // The length test keeps prefix and suffix from overlapping in a short name. Lock files are
    // left out because a display socket such as wayland-1 has a wayland-1.lock beside it, which
    // fits the same prefix.
    if (name.rfind(prefix, 0) == 0 && name.size() >= prefix.size() + suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
        name.find(".lock") == std::string::npos) {
      return name;
    }
  }
  return "";
}

std::string LastLines(const std::string& text, int count) {
  std::size_t at = text.size();
  while (count-- > 0 && at > 0) {
    at = text.rfind('\n', at - 1);
    if (at == std::string::npos) return text;
  }
  return text.substr(at + 1);
}

bool ExecutableExists(const std::string& path) {
  return !path.empty() && access(path.c_str(), X_OK) == 0;
}

// Looks through PATH as execvp will, so that a missing tool is reported by name before anything is
// started.
bool OnPath(const char* name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (ExecutableExists(dir + "/" + name)) return true;
  }
  return false;
}

// Reads one line from fd within timeoutMs; false on timeout or end of file.
bool ReadLine(int fd, std::string& line, int timeoutMs) {
  line.clear();
  double deadline = NowMs() + timeoutMs;
  char c;
  while (NowMs() < deadline) {
    // Single bytes are read so that nothing after the newline is taken: the next line stays in the
    // pipe for the next call, and no buffer has to be kept between calls.
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    // A closed pipe also counts as ready to poll, and the read then returns 0; this is how a
    // helper's end is noticed before the timeout.
    if (read(fd, &c, 1) != 1) return false;
    if (c == '\n') return true;
    line += c;
  }
  return false;
}

}  // namespace

// What a client needs to reach this sway. DISPLAY is removed so that no client turns to an X
// server instead. Usable only once StartCompositor has found both socket names.
std::vector<std::string> CompositorEnv(const Compositor& compositor) {
  return {"XDG_RUNTIME_DIR=" + compositor.runtimeDir,
          "WAYLAND_DISPLAY=" + compositor.waylandDisplay, "SWAYSOCK=" + compositor.swaySocket,
          "DISPLAY"};
}

bool StartCompositor(Compositor& compositor, std::string* whyNot, int cursorX, int cursorY) {
  compositor = Compositor{};
  // Undoes whatever has been started so far, which works because each pid, descriptor and
  // directory is stored in compositor as soon as it exists. The message is built before the call,
  // so the tail of the log is read before StopCompositor removes the directory it lies in.
  auto fail = [&](const std::string& why) {
    if (whyNot) *whyNot = why;
    StopCompositor(compositor);
    return false;
  };
  for (const char* tool : {"sway", "swaymsg", "grim", "setpriv"}) {
    if (!OnPath(tool)) return fail(std::string("no ") + tool + " (scripts/setup installs it)");
  }
  if (!ExecutableExists(WlInputPath())) return fail("bb-wlinput was not built");
  if (geteuid() != 0) return fail("sway is started as another uid, which needs root");

  char pattern[] = "/tmp/bb-sway-XXXXXX";
  if (!mkdtemp(pattern)) return fail("no runtime directory");
  compositor.runtimeDir = pattern;
  const std::string config = compositor.runtimeDir + "/config";
  const std::string log = compositor.runtimeDir + "/log";
  // sway runs under its own uid and creates its sockets here, so it must own the directory. The
  // test process is root and still gets in despite mode 0700.
  if (!WriteText(config, SwayConfig) || chown(pattern, SwayUid, SwayUid) != 0 ||
      chmod(pattern, 0700) != 0) {
    return fail("cannot prepare " + compositor.runtimeDir);
  }

  pid_t pid = fork();
  if (pid < 0) return fail("fork");
  if (pid == 0) {
    PrepareChild();
    // Headless output, software rendering and no real input devices let sway run on a machine
    // without a screen. HOME points to the runtime directory and the bare names are unset, so
    // neither a user's settings nor a surrounding desktop has a say.
    ApplyEnv({"XDG_RUNTIME_DIR=" + compositor.runtimeDir, "HOME=" + compositor.runtimeDir,
              "WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1",
              "WLR_HEADLESS_OUTPUTS=1", "DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK", "XDG_CONFIG_HOME",
              "XDG_CONFIG_DIRS"});
    RedirectTo(0, "/dev/null", O_RDONLY);
    // Opened while the child is still root; the descriptor stays usable after setpriv has changed
    // the uid.
    RedirectTo(1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
    RedirectTo(2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND);
    std::string uid = std::to_string(SwayUid);
    // The death signal set in PrepareChild does not survive the change of
    // uid; setpriv sets it again after the change.
    execlp("setpriv", "setpriv", ("--reuid=" + uid).c_str(), ("--regid=" + uid).c_str(),
           "--clear-groups", "--pdeathsig", "KILL", "sway", "-c", config.c_str(),
           static_cast<char*>(nullptr));
    _exit(127);
  }
  // setpriv replaces itself with sway by exec, so this is sway's own pid, good for both signals
  // and waitpid.
  compositor.pid = pid;

  // Ready once both its sockets exist and it answers on the IPC one.
  double deadline = NowMs() + 10000;
  while (NowMs() < deadline) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      // The child has just been collected, so its number must not reach Terminate through fail.
      compositor.pid = -1;
      return fail("sway ended at start (" + std::to_string(ExitCodeOf(status)) +
                  "): " + LastLines(ReadFile(log), 3));
    }
    if (compositor.waylandDisplay.empty()) {
      compositor.waylandDisplay = FindInDir(compositor.runtimeDir, "wayland-", "");
    }
    // The display is kept as a bare name, which clients look up in XDG_RUNTIME_DIR; swaymsg is
    // given its socket as a full path. A name once found is not searched for again.
    if (compositor.swaySocket.empty()) {
      std::string name = FindInDir(compositor.runtimeDir, "sway-ipc.", ".sock");
      if (!name.empty()) compositor.swaySocket = compositor.runtimeDir + "/" + name;
    }
    if (!compositor.waylandDisplay.empty() && !compositor.swaySocket.empty() &&
        SwayMsg(compositor, {"-t", "get_version"}) == 0) {
      break;
    }
    SleepMs(20);
  }
  if (compositor.waylandDisplay.empty() || compositor.swaySocket.empty()) {
    return fail("sway did not come up within 10 s: " + LastLines(ReadFile(log), 3));
  }

  // The virtual devices, held open until the end.
  int in[2], out[2];
  // One pipe carries command lines to the helper, the other its answers. Close-on-exec keeps the
  // ends held here out of children started later, such as the program; otherwise closing them in
  // StopCompositor would not close the pipe.
  if (pipe2(in, O_CLOEXEC) != 0) return fail("pipe");
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return fail("pipe");
  }
  pid_t input = fork();
  if (input < 0) return fail("fork");
  if (input == 0) {
    PrepareChild();
    ApplyEnv(CompositorEnv(compositor));
    dup2(in[0], 0);
    dup2(out[1], 1);
    RedirectTo(2, "/dev/null", O_WRONLY);
    execl(WlInputPath().c_str(), WlInputPath().c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  // Stored before the wait for "ready", so that a failure there still ends the helper.
  compositor.inputPid = input;
  compositor.inputIn = in[1];
  compositor.inputOut = out[0];
  std::string line;
  if (!ReadLine(compositor.inputOut, line, 5000) || line != "ready") {
    return fail("bb-wlinput found no virtual input on sway's seat");
  }
  // The cursor onto the place the window will take: relative motion reaches
  // a window only once the cursor is over it.
  if (!SendInput(compositor,
                 "abs " + std::to_string(cursorX) + " " + std::to_string(cursorY) + " 1280 720")) {
    return fail("bb-wlinput does not answer");
  }
  return true;
}

// Ends the helper before the compositor it is connected to, and removes the directory last, since
// sway's sockets and log lie in it. Each field goes back to its empty state, so the call works on
// a half-started compositor and does nothing the second time.
void StopCompositor(Compositor& compositor) {
  if (compositor.inputIn >= 0) close(compositor.inputIn);
  if (compositor.inputOut >= 0) close(compositor.inputOut);
  compositor.inputIn = compositor.inputOut = -1;
  Terminate(compositor.inputPid);
  compositor.inputPid = -1;
  Terminate(compositor.pid);
  compositor.pid = -1;
  if (!compositor.runtimeDir.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(compositor.runtimeDir, ignored);
  }
  compositor.runtimeDir.clear();
}

// One line out, one line back: the answer is read before returning, so that it stays paired with
// its command. "ok" comes from the helper and does not mean that the program has seen the input
// yet.
bool SendInput(Compositor& compositor, const std::string& line) {
  if (compositor.inputIn < 0) return false;
  std::string text = line + "\n";
  if (write(compositor.inputIn, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    return false;
  }
  std::string answer;
  return ReadLine(compositor.inputOut, answer, 5000) && answer == "ok";
}

int SwayMsg(const Compositor& compositor, const std::vector<std::string>& args,
            std::string* outText) {
  std::vector<std::string> argv = {"swaymsg", "-s", compositor.swaySocket};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunToolWith(CompositorEnv(compositor), argv, outText);
}

bool FindSwayWindow(const Compositor& compositor, const std::string& title, SwayWindow& window) {
  std::string tree;
  if (SwayMsg(compositor, {"-r", "-t", "get_tree"}, &tree) != 0) return false;
  // In each node sway writes its id, then its focus and rect, then its name,
  // then the nodes inside it: the last of each before the name are its own.
  std::string quoted;
  // Writes the title as it stands in the JSON text, with quotes and backslashes escaped. The regex
  // below escapes it once more, so that a title such as a.b matches only itself and not axb.
  for (char c : title) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  std::smatch m;
  std::regex nameRe("\"name\":\\s*\"" +
                    std::regex_replace(quoted, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                    "\"");
  if (!std::regex_search(tree, m, nameRe)) return false;
  // The first node with this name is taken, and only the text before its name is searched for its
  // values.
  std::string before = tree.substr(0, static_cast<std::size_t>(m.position(0)));
  auto last = [&before](const std::string& pattern, std::smatch& found) {
    std::regex re(pattern);
    bool any = false;
    // A regex search runs forward only, so every match is visited and the last one kept.
    for (auto it = std::sregex_iterator(before.begin(), before.end(), re);
         it != std::sregex_iterator(); ++it) {
      found = *it;
      any = true;
    }
    return any;
  };
  // These hold positions inside before, not copies of the text, so before must stay unchanged
  // until the fields are filled.
  std::smatch id, focused, rect;
  if (!last(R"("id":\s*([0-9]+))", id) || !last(R"("focused":\s*(true|false))", focused) ||
      !last(
          R"re("rect":\s*\{\s*"x":\s*(-?[0-9]+),\s*"y":\s*(-?[0-9]+),\s*"width":\s*([0-9]+),\s*"height":\s*([0-9]+))re",
          rect)) {
    return false;
  }
  window.id = std::stol(id[1].str());
  window.focused = focused[1].str() == "true";
  window.x = std::stoi(rect[1].str());
  window.y = std::stoi(rect[2].str());
  window.width = std::stoi(rect[3].str());
  window.height = std::stoi(rect[4].str());
  return true;
}

bool FocusSwayWindow(const Compositor& compositor, const std::string& title) {
  SwayWindow w;
  if (!FindSwayWindow(compositor, title, w)) return false;
  // Addressed by id, which fits one window only. The command's success does not yet mean that the
  // focus has moved, so the tree is asked again until it says so, for up to two seconds.
  if (SwayMsg(compositor, {"[con_id=" + std::to_string(w.id) + "]", "focus"}) != 0) return false;
  double deadline = NowMs() + 2000;
  while (NowMs() < deadline) {
    if (FindSwayWindow(compositor, title, w) && w.focused) return true;
    SleepMs(10);
  }
  return false;
}

bool OpenWlOtherWindow(const Compositor& compositor, int width, int height, WlOtherWindow& other) {
  // other is overwritten, so a window it still holds must be closed first.
  other = WlOtherWindow{};
  if (!ExecutableExists(WlWindowPath())) return false;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (pid == 0) {
    PrepareChild();
    ApplyEnv(CompositorEnv(compositor));
    RedirectTo(0, "/dev/null", O_RDONLY);
    dup2(fds[1], 1);
    RedirectTo(2, "/dev/null", O_WRONLY);
    std::string w = std::to_string(width), h = std::to_string(height);
    execl(WlWindowPath().c_str(), WlWindowPath().c_str(), OtherWindowTitle, w.c_str(), h.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  other.pid = pid;
  other.out = fds[0];
  // The caller gets true only when the helper has reported its window as shown; otherwise the
  // helper is ended here.
  if (WaitWlOtherLine(other, "shown", 5000)) return true;
  CloseWlOtherWindow(other);
  return false;
}

// Lines that come before the wanted one are read and dropped, so events must be waited for in the
// order they happen: an "enter" passed over while waiting for "leave" cannot be found later.
bool WaitWlOtherLine(WlOtherWindow& other, const std::string& want, int timeoutMs) {
  double deadline = NowMs() + timeoutMs;
  std::string line;
  while (other.out >= 0 && NowMs() < deadline) {
    // The cast rounds down, so the added 1 keeps a last fraction from becoming no time at all: 0.4
    // ms left gives 1 ms.
    if (!ReadLine(other.out, line, static_cast<int>(deadline - NowMs()) + 1)) return false;
    if (line == want) return true;
  }
  return false;
}

void CloseWlOtherWindow(WlOtherWindow& other) {
  if (other.out >= 0) close(other.out);
  other.out = -1;
  Terminate(other.pid);
  other.pid = -1;
}

namespace {

// grim's PPM: "P6\n<width> <height>\n255\n" then RGB rows top first.
bool DecodePpm(const std::string& bytes, Image& image) {
  int width = 0, height = 0, maxValue = 0, used = 0;
  // %n stores how many characters were read and does not count as a result, hence 3 and not 4.
  if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &width, &height, &maxValue, &used) != 3 ||
      maxValue != 255 || width <= 0 || height <= 0) {
    return false;
  }
  // One single whitespace byte parts header and pixels. For a 600 x 200 picture the header up to
  // 255 is 14 characters, so the pixels start at byte 15 and at least 15 + 360000 bytes must be
  // there.
  std::size_t start = static_cast<std::size_t>(used) + 1;
  std::size_t count = static_cast<std::size_t>(width) * height;
  if (bytes.size() < start + count * 3) return false;
  image.width = width;
  image.height = height;
  image.rgba.resize(count * 4);
  for (std::size_t i = 0; i < count; ++i) {
    for (int c = 0; c < 3; ++c) {
      image.rgba[i * 4 + c] = static_cast<std::uint8_t>(bytes[start + i * 3 + c]);
    }
    image.rgba[i * 4 + 3] = 255;
  }
  return true;
}

}  // namespace

bool GrabScreenArea(const Compositor& compositor, int x, int y, int width, int height,
                    Image& image) {
  std::string bytes;
  // grim's form for an area, position then size: "0,0 600x200".
  std::string geometry = std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(width) +
                         "x" + std::to_string(height);
  if (RunToolWith(CompositorEnv(compositor), {"grim", "-t", "ppm", "-g", geometry, "-"}, &bytes) !=
      0) {
    return false;
  }
  return DecodePpm(bytes, image);
}

// ---------------------------------------------------------------------------
// Session
// ---------------------------------------------------------------------------

const char* DriverName(Driver driver) {
  return driver == Driver::X11 ? "X11" : "Wayland";
}

bool StartSession(Session& session, const std::vector<std::string>& extraEnv) {
  return StartSession(session, Driver::X11, extraEnv, nullptr, nullptr);
}

bool StartSession(Session& session, Driver driver, const std::vector<std::string>& extraEnv,
                  std::string* whyNot, bool* serverMissing) {
  session = Session{};
  session.driver = driver;
  if (serverMissing) *serverMissing = false;
  // As in StartCompositor, the message is complete before the clean-up, so the program's stderr
  // can be part of it.
  auto fail = [&](const std::string& why) {
    if (whyNot) *whyNot = why;
    EndSession(session);
    return false;
  };
  if (driver == Driver::X11) {
    if (!StartXServer(session.server)) {
      // Set for the server's own start alone. A program that does not start or shows no window
      // leaves it false, which makes START_SESSION_OR_SKIP fail the test instead of skipping it.
      if (serverMissing) *serverMissing = true;
      return fail("Xvfb did not start");
    }
    if (!StartProgramOn(session.program, session.server.display, extraEnv)) {
      return fail("cannot start the program");
    }
    session.window = FindWindowByTitle(session.server.display, WindowTitleRegex, 10000);
    if (session.window == 0)
      return fail("no window within 10 s: " + ProgramStderr(session.program));
    // A connection kept for the whole session, so that grabs and nudges need no new process each
    // time.
    session.connection = OpenXConnection(session.server.display);
    if (!session.connection) return fail("cannot connect to Xvfb");
    return true;
  }

  std::string why;
  if (!StartCompositor(session.compositor, &why)) {
    if (serverMissing) *serverMissing = true;
    return fail("no headless sway: " + why);
  }
  std::vector<std::string> env = CompositorEnv(session.compositor);
  // Put before extraEnv so that a test can still choose otherwise.
  env.push_back("SDL_VIDEODRIVER=wayland");
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  if (!StartProgram(session.program, ProgramPath(), env)) return fail("cannot start the program");
  // Found once sway has placed it by the rule and given it the focus.
  double deadline = NowMs() + 10000;
  // A program that dies early ends the wait at once, and its stderr then tells why.
  while (NowMs() < deadline && ProgramAlive(session.program)) {
    SwayWindow w;
    if (FindSwayWindow(session.compositor, WindowTitle, w) && w.x == 0 && w.y == 0 && w.focused) {
      // GrabWindow cuts this rectangle out of the screen for the rest of the session; a later move
      // of the window is not followed.
      session.placed = w;
      session.window = static_cast<unsigned long>(w.id);
      return true;
    }
    SleepMs(20);
  }
  return fail("no window placed and focused within 10 s: " + ProgramStderr(session.program));
}

void EndSession(Session& session) {
  // The connection and the program go before the server they depend on, so that the program ends
  // by its own signal and not by losing its display.
  CloseXConnection(session.connection);
  session.connection = nullptr;
  StopProgram(session.program);
  StopXServer(session.server);
  StopCompositor(session.compositor);
}

namespace {

// evdev codes of the keys the tests press on Wayland.
struct KeyCodeRow {
  const char* name;
  int code;
};
// Named as xdotool names them, so a test uses one name on both drivers. A key not listed here
// makes KeyDown and KeyUp fail on Wayland without sending anything; a test that needs it has to
// add a row.
constexpr KeyCodeRow EvdevKeys[] = {
    {"Escape", 1}, {"Tab", 15}, {"Return", 28}, {"Shift_L", 42}, {"Shift_R", 54}, {"space", 57},
    {"q", 16},     {"w", 17},   {"e", 18},      {"r", 19},       {"t", 20},       {"y", 21},
    {"u", 22},     {"i", 23},   {"o", 24},      {"p", 25},       {"a", 30},       {"s", 31},
    {"d", 32},     {"f", 33},   {"g", 34},      {"h", 35},       {"j", 36},       {"k", 37},
    {"l", 38},     {"z", 44},   {"x", 45},      {"c", 46},       {"v", 47},       {"b", 48},
    {"n", 49},     {"m", 50},
};

int EvdevKeyOf(const std::string& name) {
  for (const KeyCodeRow& row : EvdevKeys) {
    if (name == row.name) return row.code;
  }
  return -1;
}

constexpr int EvdevLeftButton = 272;

bool WaylandKey(Session& session, const std::string& key, bool down) {
  // Space pressed becomes the line "key 57 1", released "key 57 0".
  int code = EvdevKeyOf(key);
  return code >= 0 &&
         SendInput(session.compositor, "key " + std::to_string(code) + (down ? " 1" : " 0"));
}

}  // namespace

bool MovePointerBy(Session& session, int dx, int dy) {
  if (session.driver == Driver::X11) return MovePointerBy(session.server.display, dx, dy);
  return SendInput(session.compositor, "move " + std::to_string(dx) + " " + std::to_string(dy));
}

// On X11 this uses the open connection instead of starting xdotool, which makes it cheap enough
// for many small steps.
bool NudgePointer(Session& session, int dx, int dy) {
  if (session.driver == Driver::Wayland) return MovePointerBy(session, dx, dy);
  if (!session.connection) return false;
  Display* d = session.connection->display;
  bool sent = XTestFakeRelativeMotionEvent(d, dx, dy, CurrentTime) != 0;
  // Xlib keeps requests in a buffer; without the flush the motion could wait there until some
  // later call.
  XFlush(d);
  return sent;
}

bool ClickLeft(Session& session) {
  if (session.driver == Driver::X11) return ClickLeft(session.server.display);
  std::string button = "button " + std::to_string(EvdevLeftButton);
  // Both halves are sent even if the first fails, so that the button is not left down.
  bool down = SendInput(session.compositor, button + " 1");
  bool up = SendInput(session.compositor, button + " 0");
  return down && up;
}

bool KeyDown(Session& session, const std::string& key) {
  if (session.driver == Driver::X11) return KeyDown(session.server.display, key);
  return WaylandKey(session, key, true);
}

bool KeyUp(Session& session, const std::string& key) {
  if (session.driver == Driver::X11) return KeyUp(session.server.display, key);
  return WaylandKey(session, key, false);
}

bool HoldKey(Session& session, const std::string& key, int holdMs) {
  bool down = KeyDown(session, key);
  SleepMs(holdMs);
  bool up = KeyUp(session, key);
  return down && up;
}

bool SendCloseRequest(Session& session) {
  if (session.driver == Driver::X11) {
    return SendCloseRequest(session.server.display, session.window);
  }
  // What a close box does: sway asks the toplevel to close.
  return SwayMsg(session.compositor, {"[con_id=" + std::to_string(session.window) + "]", "kill"}) ==
         0;
}

bool GrabWindow(Session& session, Image& image) {
  if (session.driver == Driver::X11) return GrabWindow(session.connection, session.window, image);
  // This is a cut from the screen, so another window lying over the rectangle would be in the
  // picture.
  const SwayWindow& w = session.placed;
  return GrabScreenArea(session.compositor, w.x, w.y, w.width, w.height, image);
}

namespace {

// Sway reports the focus before the program has seen it and turned its
// relative mode on, and motion sent before that is lost. Nothing but the
// program's own pointer shows when it is on, so the pointer is sent from its
// start at (0, 0), where it lies over the row of buttons, down onto the
// background, again every 300 ms until it shows there; then a motion far up
// and left, which comes after every probe, clamps it back to (0, 0).
bool WaitForWaylandMotion(Session& session) {
  // Starts at y 70, just below the buttons: a probe of (200, 100) from (0, 0) lands inside it. An
  // empty Box from NonBlackBox means that nothing is lit there.
  constexpr Box Background{0, 70, 600, 200};
  const double deadline = NowMs() + 5000;
  Image shot;
  bool moved = false;
  while (!moved && NowMs() < deadline) {
    if (!SendInput(session.compositor, "move 200 100")) return false;
    for (double until = NowMs() + 300; !moved && NowMs() < until; SleepMs(15)) {
      moved = GrabWindow(session, shot) && !(NonBlackBox(shot, Background) == Box{});
    }
  }
  // The pointer cannot leave the 600 x 200 window, so 1000 up and left brings it back however many
  // probes arrived.
  if (!moved || !SendInput(session.compositor, "move -1000 -1000")) return false;
  while (NowMs() < deadline) {
    if (GrabWindow(session, shot) && NonBlackBox(shot, Background) == Box{}) return true;
    SleepMs(15);
  }
  return false;
}

}  // namespace

bool WaitUntilDriven(Session& session) {
  // A held cursor shows on X11 that the program's loop runs with the focus.
  if (session.driver == Driver::X11) return WaitForPointerHeld(session.server.display, true);
  double deadline = NowMs() + 5000;
  while (NowMs() < deadline) {
    SwayWindow w;
    Image shot;
    bool drawn = false;
    // The height is checked because PixelAt does not check. Row 35 runs through the middle of the
    // 70-pixel buttons, which end at x 350, so one pixel there with some green shows that a frame
    // has been drawn. Only then is motion tried.
    if (FindSwayWindow(session.compositor, WindowTitle, w) && w.focused &&
        GrabWindow(session, shot) && shot.height > 35) {
      for (int x = 0; x < 350 && x < shot.width && !drawn; ++x)
        drawn = PixelAt(shot, x, 35)[1] != 0;
    }
    if (drawn) return WaitForWaylandMotion(session);
    SleepMs(20);
  }
  return false;
}

bool WindowStillShown(Session& session) {
  if (session.driver == Driver::X11) {
    // The id is compared, not just the title, so a new window of the same name does not count.
    // When none is found within a second the search gives 0, which differs from the id
    // StartSession stored.
    return FindWindowByTitle(session.server.display, WindowTitleRegex, 1000) == session.window;
  }
  SwayWindow w;
  return FindSwayWindow(session.compositor, WindowTitle, w) &&
         w.id == static_cast<long>(session.window);
}
