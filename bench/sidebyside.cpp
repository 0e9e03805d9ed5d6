// Measures the real program beside its references on one display server,
// from outside all of them alike: time from start to the first presented
// frame, CPU use at the paced rate (with the display server's own beside
// it), peak resident memory and the frame intervals, all taken with the
// swap-timestamping shim preloaded. The references: the bare SDL2 + GL
// window (clear and present), the same drawing one textured quad, and the
// same scene in Dear ImGui; with --whole-env also the program itself with
// that variable set, which makes it redraw and present every frame whole.
//
//   bb-sidebyside --driver x11 --server-pid PID   on the X server of DISPLAY
//   bb-sidebyside --driver wayland                on a private headless sway of its own
//     --program PATH --bare PATH --textured PATH --imgui PATH --shim PATH
//     [--whole-env NAME=VALUE] [--data DIR] [--runs N] [--startup-rounds N]
//     [--seconds S] [--warmup S] [--refresh HZ]
//
// Each run starts one program afresh, brings the pointer into the window by
// relative motion (the program reads nothing else) onto the background, so
// that both blinking buttons keep blinking, and measures it. Three settings:
//   - Mesa's rasteriser threads off (LP_NUM_THREADS=0) for all;
//   - Mesa's own default for all (an empty LP_NUM_THREADS, which Mesa reads
//     as unset and the program leaves alone);
//   - X11 only: a still picture, threads off, program and bare window: both
//     blinking buttons stopped by their hotkeys, checked still by comparing
//     screenshots.
// The programs and settings alternate run by run, so that a drift of the
// machine's load spreads over all of them. Figures are medians over the runs.
// On Wayland only the program (and its whole redraw) and the bare window
// run, for their CPU figures, every window floated to the output's corner by
// the same rule, and the figures' names start with "wayland_".
//
// The program and its whole redraw run with BB_PRESENT_STATS=1; the counts
// they print at the end give the pixels shaded, redrawn and presented per
// present, over the whole run (its first frame and the pointer's way in
// included).
//
// Prints one `name: value` line per figure; with --data also writes, for a
// plot, DIR/DRIVER-cpu.dat (per setting and program: its CPU and the
// server's) and DIR/DRIVER-intervals.dat (a header line of the programs'
// names, then per quarter millisecond the share of their frame intervals,
// threads off). Exits 1 when a run could not be measured (no first frame,
// the process died, it did not end with 0 on Escape, no compositor), 0
// otherwise: goals are for the reader, not asserted here.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#if BB_SIDEBYSIDE_WAYLAND
#include "tests/e2e/harness.h"
#endif

namespace {

std::int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

void Nap(double ms) {
  timespec wait{};
  auto ns = static_cast<std::int64_t>(ms * 1e6);
  wait.tv_sec = static_cast<time_t>(ns / 1000000000);
  wait.tv_nsec = static_cast<long>(ns % 1000000000);
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

// The programs measured, in the order of their names below.
enum Side { Program = 0, Whole = 1, Bare = 2, Textured = 3, ImGui = 4, SideCount = 5 };
constexpr const char* SideNames[SideCount] = {"program", "program_whole", "bare", "textured",
                                              "imgui"};

struct Setting {
  const char* prefix;     // between the side's name and the figure's
  const char* lpValue;    // LP_NUM_THREADS for all sides
  bool still;             // blinkers stopped, picture checked still
  bool sides[SideCount];  // which programs run in this setting (where the driver has them)
};

// The first is the main one: the older figure names without a prefix.
constexpr Setting Settings[] = {
    {"", "0", false, {true, true, true, true, true}},
    {"default_threads_", "", false, {true, true, true, true, true}},
    {"still_", "0", true, {true, false, true, false, false}},
};
constexpr int SettingCount = sizeof Settings / sizeof Settings[0];
constexpr int MainSetting = 0;
constexpr int DefaultThreadsSetting = 1;
constexpr int StillSetting = 2;

// Where the pointer rests: inside the window, off every button (the row is
// y 0..69, x 0..349), reached from the window's top-left corner, where the
// program's own pointer starts.
constexpr int PointerDx = 450;
constexpr int PointerDy = 140;

struct Options {
  bool wayland = false;
  std::string paths[SideCount];
  std::string wholeEnv;  // NAME=VALUE; empty: no whole-redraw side
  std::string shim;
  std::string dataDir;
  pid_t serverPid = 0;
  int runs = 5;
  int startupRounds = 10;
  double seconds = 4.0;
  double warmup = 1.0;
  double refreshHz = 60.0;
};

// The display server the programs run on, and how they are driven there.
struct Display {
  bool wayland = false;
  pid_t serverPid = 0;
  const char* figurePrefix = "";  // "" on X11, "wayland_"
  const char* serverName = "xvfb";
  std::vector<std::string> env;  // for every program started on it: "NAME=value", "NAME" unsets
#if BB_SIDEBYSIDE_WAYLAND
  Compositor compositor;
#endif
};

struct RunFigures {
  double cpuPercent = 0.0;
  double serverCpuPercent = 0.0;
  double rssPeakKb = 0.0;
  double frameMedianMs = 0.0;
  double frameP99Ms = 0.0;
  double lateP99Ms = 0.0;  // p99 of each interval's distance past its refresh deadline
  double frameMaxMs = 0.0;
  double presentsPerSecond = 0.0;
  double threads = 0.0;
  bool stillChecked = false;  // still setting: three screenshots were equal
  // The program's own count of what its presents drew and showed, over its
  // whole run, divided by its presents; negative when it printed none.
  double pixelsShaded = -1.0;     // quad pixels drawn
  double pixelsRedrawn = -1.0;    // screen pixels cleared and drawn again
  double pixelsPresented = -1.0;  // pixels handed to the window system
  std::vector<double> intervalsMs;
};

// Runs a command to its end; its exit status, -1 when it could not run.
int RunCommand(const std::vector<std::string>& argv) {
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
      dup2(devnull, 1);
      dup2(devnull, 2);
    }
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ApplyEnv(const std::vector<std::string>& env) {
  for (const std::string& entry : env) {
    std::size_t equals = entry.find('=');
    if (equals == std::string::npos) {
      unsetenv(entry.c_str());
    } else {
      setenv(entry.substr(0, equals).c_str(), entry.c_str() + equals + 1, 1);
    }
  }
}

pid_t StartMeasured(const Display& display, const std::string& path,
                    const std::vector<std::string>& sideEnv, const std::string& shim,
                    const std::string& log, const std::string& outputPath, const char* lpValue) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  ApplyEnv(display.env);
  ApplyEnv(sideEnv);
  setenv("LD_PRELOAD", shim.c_str(), 1);
  setenv("BB_SWAP_LOG", log.c_str(), 1);
  setenv("LP_NUM_THREADS", lpValue, 1);
  int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out >= 0) {
    dup2(out, 1);
    dup2(out, 2);
  }
  execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

// Exit status once ended (128 + signal when killed), -1 while it runs.
int ExitStatusIfEnded(pid_t pid) {
  int status = 0;
  pid_t done = waitpid(pid, &status, WNOHANG);
  if (done != pid) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

int WaitForExit(pid_t pid, double timeoutMs) {
  std::int64_t deadline = MonotonicNs() + static_cast<std::int64_t>(timeoutMs * 1e6);
  while (MonotonicNs() < deadline) {
    int status = ExitStatusIfEnded(pid);
    if (status >= 0) return status;
    Nap(5);
  }
  return -1;
}

void Terminate(pid_t pid) {
  kill(pid, SIGTERM);
  if (WaitForExit(pid, 2000) >= 0) return;
  kill(pid, SIGKILL);
  WaitForExit(pid, 2000);
}

// ---------------------------------------------------------------------------
// Driving the programs on either display server
// ---------------------------------------------------------------------------

#if BB_SIDEBYSIDE_WAYLAND
// Where bb-wlinput's cursor waits while no window is open: over the place
// sway's rule gives every window, so that the first relative motion reaches
// the window that opens there.
constexpr int WaylandCursorX = 300;
constexpr int WaylandCursorY = 100;

// evdev codes of the keys pressed here.
int EvdevKey(const char* name) {
  if (std::strcmp(name, "Escape") == 0) return 1;
  if (std::strcmp(name, "Shift_L") == 0) return 42;
  if (std::strcmp(name, "Shift_R") == 0) return 54;
  return -1;
}
#endif

bool StartDisplay(const Options& options, Display& display) {
  display.wayland = options.wayland;
  if (!options.wayland) {
    display.serverPid = options.serverPid;
    display.env = {"SDL_VIDEODRIVER=x11", "WAYLAND_DISPLAY"};
    return true;
  }
#if BB_SIDEBYSIDE_WAYLAND
  std::string whyNot;
  if (!StartCompositor(display.compositor, &whyNot, WaylandCursorX, WaylandCursorY)) {
    std::fprintf(stderr, "bb-sidebyside: no headless sway: %s\n", whyNot.c_str());
    return false;
  }
  display.serverPid = display.compositor.pid;
  display.figurePrefix = "wayland_";
  display.serverName = "compositor";
  display.env = CompositorEnv(display.compositor);
  display.env.push_back("SDL_VIDEODRIVER=wayland");
  return true;
#else
  std::fprintf(stderr, "bb-sidebyside: built without the Wayland harness\n");
  return false;
#endif
}

void StopDisplay([[maybe_unused]] Display& display) {
#if BB_SIDEBYSIDE_WAYLAND
  if (display.wayland) StopCompositor(display.compositor);
#endif
}

// Every run starts with the pointer where the program's own starts: at the
// window's top-left corner on X11; over the window's place on Wayland, where
// the program counts only the motion that follows.
bool ResetPointer([[maybe_unused]] Display& display) {
#if BB_SIDEBYSIDE_WAYLAND
  if (display.wayland) {
    return SendInput(display.compositor, "abs " + std::to_string(WaylandCursorX) + " " +
                                             std::to_string(WaylandCursorY) + " 1280 720");
  }
#endif
  return RunCommand({"xdotool", "mousemove", "0", "0"}) == 0;
}

bool MovePointer([[maybe_unused]] Display& display, int dx, int dy) {
#if BB_SIDEBYSIDE_WAYLAND
  if (display.wayland) {
    return SendInput(display.compositor, "move " + std::to_string(dx) + " " + std::to_string(dy));
  }
#endif
  return RunCommand(
             {"xdotool", "mousemove_relative", "--", std::to_string(dx), std::to_string(dy)}) == 0;
}

bool KeyChange([[maybe_unused]] Display& display, const char* key, bool down) {
#if BB_SIDEBYSIDE_WAYLAND
  if (display.wayland) {
    int code = EvdevKey(key);
    return code >= 0 &&
           SendInput(display.compositor, "key " + std::to_string(code) + (down ? " 1" : " 0"));
  }
#endif
  return RunCommand({"xdotool", down ? "keydown" : "keyup", key}) == 0;
}

// Keys are held across frames: a once-per-frame keyboard snapshot misses a
// tap shorter than a frame.
void HoldKey(Display& display, const char* key) {
  KeyChange(display, key, true);
  Nap(150);
  KeyChange(display, key, false);
}

// On Wayland input reaches a window only once sway has placed it by the rule
// and given it the focus; on X11 (no window manager) it has both at once.
bool WaitUntilPlaced([[maybe_unused]] Display& display, [[maybe_unused]] pid_t pid) {
#if BB_SIDEBYSIDE_WAYLAND
  if (display.wayland) {
    std::int64_t giveUp = MonotonicNs() + 10 * std::int64_t{1000000000};
    while (MonotonicNs() < giveUp && ExitStatusIfEnded(pid) < 0) {
      SwayWindow window;
      if (FindSwayWindow(display.compositor, "inlcude test", window) && window.x == 0 &&
          window.y == 0 && window.focused) {
        return true;
      }
      Nap(20);
    }
    return false;
  }
#endif
  return true;
}

// ---------------------------------------------------------------------------
// Measuring
// ---------------------------------------------------------------------------

std::vector<std::int64_t> ReadStamps(const std::string& log) {
  std::vector<std::int64_t> stamps;
  std::ifstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    stamps.push_back(std::strtoll(line.c_str(), nullptr, 10));
  }
  return stamps;
}

std::vector<std::string> TaskDirectories(pid_t pid) {
  std::vector<std::string> tasks;
  std::string base = "/proc/" + std::to_string(pid) + "/task";
  DIR* directory = opendir(base.c_str());
  if (directory == nullptr) return tasks;
  while (dirent* entry = readdir(directory)) {
    if (entry->d_name[0] != '.') tasks.push_back(base + "/" + entry->d_name);
  }
  closedir(directory);
  return tasks;
}

// Time on a CPU of every thread of the process, in seconds, from the
// scheduler's nanosecond counts (the clock ticks of /proc/PID/stat are too
// coarse for a few per cent over a few seconds); -1 when it is gone.
double CpuSeconds(pid_t pid) {
  std::vector<std::string> tasks = TaskDirectories(pid);
  if (tasks.empty()) return -1.0;
  double ns = 0.0;
  for (const std::string& task : tasks) {
    std::ifstream in(task + "/schedstat");
    double running = 0.0;
    if (in >> running) ns += running;
  }
  return ns / 1e9;
}

double StatusKb(pid_t pid, const char* key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  std::string prefix = std::string(key) + ":";
  while (std::getline(in, line)) {
    if (line.rfind(prefix, 0) == 0) return std::strtod(line.c_str() + prefix.size(), nullptr);
  }
  return -1.0;
}

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  // Nearest rank: the smallest value with at least `fraction` of all at or below it.
  auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size())));
  rank = std::clamp<std::size_t>(rank, 1, values.size());
  return values[rank - 1];
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The program, asked to, counts what its presents draw and show and prints
// it when it ends.
std::vector<std::string> SideEnv(const Options& options, Side side) {
  if (side == Whole) return {options.wholeEnv, "BB_PRESENT_STATS=1"};
  if (side == Program) return {"BB_PRESENT_STATS=1"};
  return {};
}

// The program's line "... present stats: presents N partial N
// pixels_redrawn N quad_pixels N pixels_presented N" in its output, per
// present; false when there is none.
bool ReadPresentStats(const std::string& output, RunFigures& figures) {
  std::string text = ReadFile(output);
  std::size_t at = text.rfind("present stats:");
  if (at == std::string::npos) return false;
  std::istringstream line(text.substr(at, text.find('\n', at) - at));
  std::string word;
  double presents = 0.0, redrawn = -1.0, quads = -1.0, presented = -1.0;
  while (line >> word) {
    double* into = word == "presents"           ? &presents
                   : word == "pixels_redrawn"   ? &redrawn
                   : word == "quad_pixels"      ? &quads
                   : word == "pixels_presented" ? &presented
                                                : nullptr;
    if (into != nullptr && !(line >> *into)) return false;
  }
  if (presents <= 0.0 || redrawn < 0.0 || quads < 0.0 || presented < 0.0) return false;
  figures.pixelsShaded = quads / presents;
  figures.pixelsRedrawn = redrawn / presents;
  figures.pixelsPresented = presented / presents;
  return true;
}

// Starts a program with the shim and waits for its first presented frame.
// -1 when it shows none.
pid_t StartAndWaitForFrame(const Options& options, Display& display, Side side, const char* lpValue,
                           const std::string& log, const std::string& output, double& startupMs) {
  const std::string& path = options.paths[side];
  unlink(log.c_str());
  if (!ResetPointer(display)) {
    std::fprintf(stderr, "bb-sidebyside: cannot move the pointer\n");
    return -1;
  }
  std::int64_t started = MonotonicNs();
  pid_t pid =
      StartMeasured(display, path, SideEnv(options, side), options.shim, log, output, lpValue);
  if (pid < 0) {
    std::fprintf(stderr, "bb-sidebyside: cannot start %s\n", path.c_str());
    return -1;
  }
  std::vector<std::int64_t> stamps;
  std::int64_t giveUp = started + 15 * std::int64_t{1000000000};
  while (stamps.empty()) {
    if (ExitStatusIfEnded(pid) >= 0 || MonotonicNs() > giveUp) {
      std::fprintf(stderr, "bb-sidebyside: %s showed no frame (output in %s)\n", path.c_str(),
                   output.c_str());
      Terminate(pid);
      return -1;
    }
    Nap(0.5);
    stamps = ReadStamps(log);
  }
  startupMs = static_cast<double>(stamps.front() - started) / 1e6;
  if (!WaitUntilPlaced(display, pid)) {
    std::fprintf(stderr, "bb-sidebyside: %s was not placed and focused within 10 s\n",
                 path.c_str());
    Terminate(pid);
    return -1;
  }
  return pid;
}

// All of them end on the release of Escape.
bool EndWithEscape(Display& display, pid_t pid, const std::string& path) {
  HoldKey(display, "Escape");
  int status = WaitForExit(pid, 3000);
  if (status != 0) {
    std::fprintf(stderr, "bb-sidebyside: %s did not end with 0 on Escape (status %d)\n",
                 path.c_str(), status);
    if (status < 0) Terminate(pid);
    return false;
  }
  return true;
}

// The pixels of an xwd dump: past its header and its colour map, whose
// entries' padding xwd leaves unset, so that two dumps of one picture differ
// there. Empty when the dump is too short.
std::string XwdPixels(const std::string& dump) {
  auto card32 = [&dump](std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
      value = value << 8 | static_cast<unsigned char>(dump[at + i]);
    return std::size_t{value};
  };
  constexpr std::size_t NColorsAt = 19 * 4;  // the 20th of the header's 32-bit fields
  constexpr std::size_t ColourEntryBytes = 12;
  if (dump.size() < NColorsAt + 4) return "";
  std::size_t pixels = card32(0) + card32(NColorsAt) * ColourEntryBytes;
  return pixels < dump.size() ? dump.substr(pixels) : "";
}

// Three screenshots of the screen a third of a second apart, all equal.
bool PictureIsStill(const std::string& base) {
  std::string first;
  for (int shot = 0; shot < 3; ++shot) {
    if (shot > 0) Nap(330);
    std::string file = base + "/still.xwd";
    if (RunCommand({"xwd", "-silent", "-root", "-out", file}) != 0) return false;
    std::string picture = XwdPixels(ReadFile(file));
    unlink(file.c_str());
    if (picture.empty()) return false;
    if (shot == 0) {
      first = picture;
    } else if (picture != first) {
      return false;
    }
  }
  return true;
}

bool MeasureOnce(const Options& options, Display& display, Side side, const Setting& setting,
                 const std::string& base, const std::string& log, const std::string& output,
                 RunFigures& figures) {
  const std::string& path = options.paths[side];
  double startupMs = 0.0;
  pid_t pid = StartAndWaitForFrame(options, display, side, setting.lpValue, log, output, startupMs);
  if (pid < 0) return false;

  // The program takes relative motion only once its window has the focus
  // and its first polls are done.
  Nap(300);
  MovePointer(display, PointerDx, PointerDy);
  if (setting.still) {
    Nap(100);
    // Each stops the automatic toggling of one "1 : 1" button; the hold
    // that follows ends after 200 ms and the fades settle soon after.
    HoldKey(display, "Shift_L");
    Nap(100);
    HoldKey(display, "Shift_R");
    Nap(1000);
    figures.stillChecked = PictureIsStill(base);
  }

  Nap(options.warmup * 1000.0);
  double cpuBefore = CpuSeconds(pid);
  double serverBefore = CpuSeconds(display.serverPid);
  std::int64_t windowStart = MonotonicNs();
  Nap(options.seconds * 1000.0);
  double cpuAfter = CpuSeconds(pid);
  double serverAfter = CpuSeconds(display.serverPid);
  std::int64_t windowEnd = MonotonicNs();
  figures.rssPeakKb = StatusKb(pid, "VmHWM");
  figures.threads = static_cast<double>(TaskDirectories(pid).size());
  if (ExitStatusIfEnded(pid) >= 0 || cpuBefore < 0.0 || cpuAfter < 0.0) {
    std::fprintf(stderr, "bb-sidebyside: %s ended while measured\n", path.c_str());
    return false;
  }
  if (serverBefore < 0.0 || serverAfter < 0.0) {
    std::fprintf(stderr, "bb-sidebyside: the display server (pid %d) is gone\n", display.serverPid);
    Terminate(pid);
    return false;
  }
  double windowSeconds = static_cast<double>(windowEnd - windowStart) / 1e9;
  figures.cpuPercent = 100.0 * (cpuAfter - cpuBefore) / windowSeconds;
  figures.serverCpuPercent = 100.0 * (serverAfter - serverBefore) / windowSeconds;

  // A program may leave out the presents of unchanged frames; an interval
  // of k periods is then on time when it is close to k periods, so lateness
  // is measured from the nearest whole number of periods.
  double period = 1000.0 / options.refreshHz;
  std::vector<double> lateness;
  std::int64_t previous = -1;
  int frames = 0;
  for (std::int64_t stamp : ReadStamps(log)) {
    if (stamp < windowStart || stamp > windowEnd) continue;
    ++frames;
    if (previous >= 0) {
      double interval = static_cast<double>(stamp - previous) / 1e6;
      figures.intervalsMs.push_back(interval);
      double periods = std::max(1.0, std::round(interval / period));
      lateness.push_back(interval - periods * period);
    }
    previous = stamp;
  }
  const std::vector<double>& intervals = figures.intervalsMs;
  figures.frameMedianMs = Median(intervals);
  figures.frameP99Ms = Percentile(intervals, 0.99);
  figures.lateP99Ms = Percentile(lateness, 0.99);
  figures.frameMaxMs =
      intervals.empty() ? 0.0 : *std::max_element(intervals.begin(), intervals.end());
  figures.presentsPerSecond = frames / windowSeconds;
  if (!EndWithEscape(display, pid, path)) return false;
  ReadPresentStats(output, figures);
  return true;
}

bool ParseOptions(int argc, char** argv, Options& options) {
  std::string driver;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string name = argv[i];
    std::string value = argv[i + 1];
    if (name == "--driver") {
      driver = value;
    } else if (name == "--program") {
      options.paths[Program] = value;
      options.paths[Whole] = value;
    } else if (name == "--bare") {
      options.paths[Bare] = value;
    } else if (name == "--textured") {
      options.paths[Textured] = value;
    } else if (name == "--imgui") {
      options.paths[ImGui] = value;
    } else if (name == "--whole-env") {
      options.wholeEnv = value;
    } else if (name == "--shim") {
      options.shim = value;
    } else if (name == "--data") {
      options.dataDir = value;
    } else if (name == "--server-pid") {
      options.serverPid = static_cast<pid_t>(std::atoi(value.c_str()));
    } else if (name == "--runs") {
      options.runs = std::atoi(value.c_str());
    } else if (name == "--startup-rounds") {
      options.startupRounds = std::atoi(value.c_str());
    } else if (name == "--seconds") {
      options.seconds = std::atof(value.c_str());
    } else if (name == "--warmup") {
      options.warmup = std::atof(value.c_str());
    } else if (name == "--refresh") {
      options.refreshHz = std::atof(value.c_str());
    } else {
      return false;
    }
  }
  options.wayland = driver == "wayland";
  if (driver != "x11" && driver != "wayland") return false;
  if (!options.wayland && options.serverPid <= 0) return false;
  if (!options.wholeEnv.empty() && options.wholeEnv.find('=') == std::string::npos) return false;
  for (const std::string& path : options.paths) {
    if (path.empty()) return false;
  }
  return argc % 2 == 1 && !options.shim.empty() && options.runs > 0 && options.startupRounds > 0 &&
         options.seconds > 0.0 && options.refreshHz > 0.0;
}

// Whether a program runs in a setting: the whole redraw only when asked
// for; on Wayland only the CPU figures of the program, its whole redraw and
// the bare window, without the still setting.
bool Runs(const Options& options, int setting, Side side) {
  if (!Settings[setting].sides[side]) return false;
  if (side == Whole && options.wholeEnv.empty()) return false;
  if (options.wayland)
    return !Settings[setting].still && (side == Program || side == Whole || side == Bare);
  return true;
}

double MedianOf(const std::vector<RunFigures>& runs, double RunFigures::*member) {
  std::vector<double> values;
  for (const RunFigures& run : runs) values.push_back(run.*member);
  return Median(values);
}

using AllRuns = std::vector<RunFigures>[SettingCount][SideCount];

void PrintSetting(const Options& options, const Display& display, const AllRuns& runs,
                  int setting) {
  for (int side = 0; side < SideCount; ++side) {
    if (!Runs(options, setting, static_cast<Side>(side))) continue;
    const std::vector<RunFigures>& r = runs[setting][side];
    std::string name =
        std::string(display.figurePrefix) + SideNames[side] + "_" + Settings[setting].prefix;
    auto print = [&](const std::string& figure, const char* format, double value) {
      std::printf("%s%s: ", name.c_str(), figure.c_str());
      std::printf(format, value);
      std::printf("\n");
    };
    print("cpu_percent", "%.2f", MedianOf(r, &RunFigures::cpuPercent));
    print(std::string(display.serverName) + "_cpu_percent", "%.2f",
          MedianOf(r, &RunFigures::serverCpuPercent));
    print("rss_peak_kb", "%.0f", MedianOf(r, &RunFigures::rssPeakKb));
    print("threads", "%.0f", MedianOf(r, &RunFigures::threads));
    print("frames_per_second", "%.2f", MedianOf(r, &RunFigures::presentsPerSecond));
    print("frame_median_ms", "%.3f", MedianOf(r, &RunFigures::frameMedianMs));
    print("frame_p99_ms", "%.3f", MedianOf(r, &RunFigures::frameP99Ms));
    print("frame_max_ms", "%.3f", MedianOf(r, &RunFigures::frameMaxMs));
    print("frame_p99_over_period_ms", "%.3f", MedianOf(r, &RunFigures::lateP99Ms));
    if (!r.empty() && std::all_of(r.begin(), r.end(),
                                  [](const RunFigures& run) { return run.pixelsShaded >= 0.0; })) {
      print("pixels_shaded_per_present", "%.0f", MedianOf(r, &RunFigures::pixelsShaded));
      print("pixels_redrawn_per_present", "%.0f", MedianOf(r, &RunFigures::pixelsRedrawn));
      print("pixels_presented_per_present", "%.0f", MedianOf(r, &RunFigures::pixelsPresented));
    }
    if (Settings[setting].still) {
      double still = 0.0;
      for (const RunFigures& run : r) still += run.stillChecked ? 1.0 : 0.0;
      print("runs_still", "%.0f", still);
    }
  }
}

// The plot's data (see the top of this file).
bool WriteData(const Options& options, const Display& display, const AllRuns& runs) {
  std::string driver = options.wayland ? "wayland" : "x11";
  std::ofstream cpu(options.dataDir + "/" + driver + "-cpu.dat");
  bool firstBlock = true;
  for (int setting = 0; setting < SettingCount; ++setting) {
    bool any = false;
    for (int side = 0; side < SideCount; ++side) any |= Runs(options, setting, Side(side));
    if (!any) continue;
    if (!firstBlock) cpu << "\n\n";
    firstBlock = false;
    cpu << "# "
        << (setting == MainSetting    ? "threads off"
            : setting == StillSetting ? "still, threads off"
                                      : "default threads")
        << ": program, its CPU %, the " << display.serverName << "'s CPU %\n";
    for (int side = 0; side < SideCount; ++side) {
      if (!Runs(options, setting, Side(side))) continue;
      const std::vector<RunFigures>& r = runs[setting][side];
      cpu << SideNames[side] << " " << MedianOf(r, &RunFigures::cpuPercent) << " "
          << MedianOf(r, &RunFigures::serverCpuPercent) << "\n";
    }
  }

  // Quarter-millisecond bins up to three periods; longer intervals in the last.
  constexpr double BinMs = 0.25;
  const int bins = static_cast<int>(std::ceil(3.0 * 1000.0 / options.refreshHz / BinMs));
  std::ofstream histogram(options.dataDir + "/" + driver + "-intervals.dat");
  histogram << "interval_ms";
  std::vector<std::vector<double>> shares;
  for (int side = 0; side < SideCount; ++side) {
    if (!Runs(options, MainSetting, Side(side))) continue;
    histogram << " " << SideNames[side];
    std::vector<double> counts(static_cast<std::size_t>(bins), 0.0);
    double total = 0.0;
    for (const RunFigures& run : runs[MainSetting][side]) {
      for (double interval : run.intervalsMs) {
        int bin = std::min(bins - 1, static_cast<int>(interval / BinMs));
        counts[static_cast<std::size_t>(bin)] += 1.0;
        total += 1.0;
      }
    }
    for (double& count : counts) count = total > 0.0 ? count / total : 0.0;
    shares.push_back(counts);
  }
  histogram << "\n";
  for (int bin = 0; bin < bins; ++bin) {
    histogram << (bin + 0.5) * BinMs;
    for (const std::vector<double>& share : shares) histogram << " " << share[std::size_t(bin)];
    histogram << "\n";
  }
  return static_cast<bool>(cpu) && static_cast<bool>(histogram);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: bb-sidebyside --driver x11|wayland [--server-pid PID] --program PATH "
                 "--bare PATH --textured PATH --imgui PATH --shim PATH [--whole-env NAME=VALUE] "
                 "[--data DIR] [--runs N] [--startup-rounds N] [--seconds S] [--warmup S] "
                 "[--refresh HZ]\n");
    return 2;
  }
  if (!options.wayland && std::getenv("DISPLAY") == nullptr) {
    std::fprintf(stderr, "bb-sidebyside: DISPLAY is not set\n");
    return 2;
  }
  char directory[] = "/tmp/bb-sidebyside-XXXXXX";
  if (mkdtemp(directory) == nullptr) {
    std::fprintf(stderr, "bb-sidebyside: cannot make a temporary directory\n");
    return 1;
  }
  std::string base = directory;
  std::vector<std::string> scratch;
  auto scratchFile = [&](const std::string& name) {
    scratch.push_back(base + "/" + name);
    return scratch.back();
  };

  Display display;
  bool ok = StartDisplay(options, display);
  // X11 only: one start of each first, unmeasured, so that none pays for
  // reading the GL driver from disk; then the rounds, each starting with
  // another side. The whole redraw starts as the program does.
  constexpr Side StartupSides[] = {Program, Bare, Textured, ImGui};
  constexpr int StartupSideCount = sizeof StartupSides / sizeof StartupSides[0];
  std::vector<double> startups[SideCount];
  for (int round = -1; !options.wayland && round < options.startupRounds && ok; ++round) {
    for (int turn = 0; turn < StartupSideCount && ok; ++turn) {
      Side side = StartupSides[(turn + round + StartupSideCount) % StartupSideCount];
      std::string tag = std::string(SideNames[side]) + "-start" + std::to_string(round + 1);
      double startupMs = 0.0;
      pid_t pid =
          StartAndWaitForFrame(options, display, side, Settings[MainSetting].lpValue,
                               scratchFile(tag + ".log"), scratchFile(tag + ".txt"), startupMs);
      ok = pid >= 0 && EndWithEscape(display, pid, options.paths[side]);
      if (ok && round >= 0) startups[side].push_back(startupMs);
    }
  }

  AllRuns runs;
  for (int run = 0; run < options.runs && ok; ++run) {
    for (int setting = 0; setting < SettingCount && ok; ++setting) {
      for (int turn = 0; turn < SideCount && ok; ++turn) {
        auto side = static_cast<Side>((turn + run + setting) % SideCount);
        if (!Runs(options, setting, side)) continue;
        std::string tag = std::string(display.figurePrefix) + SideNames[side] + "-" +
                          Settings[setting].prefix + "run" + std::to_string(run);
        RunFigures figures;
        ok = MeasureOnce(options, display, side, Settings[setting], base, scratchFile(tag + ".log"),
                         scratchFile(tag + ".txt"), figures);
        if (!ok) break;
        std::fprintf(
            stderr,
            "bb-sidebyside: %-36s cpu %5.2f %% (server %5.2f %%), %2.0f threads, "
            "rss %.0f kB, %.1f presents/s, p99 %.3f ms%s\n",
            tag.c_str(), figures.cpuPercent, figures.serverCpuPercent, figures.threads,
            figures.rssPeakKb, figures.presentsPerSecond, figures.frameP99Ms,
            Settings[setting].still ? (figures.stillChecked ? ", still" : ", NOT still") : "");
        runs[setting][side].push_back(std::move(figures));
      }
    }
  }
  StopDisplay(display);
  if (!ok) {
    std::fprintf(stderr, "bb-sidebyside: logs kept in %s\n", base.c_str());
    return 1;
  }

  const char* p = display.figurePrefix;
  auto figure = [&](const std::string& name, const char* format, double value) {
    std::printf("%s%s: ", p, name.c_str());
    std::printf(format, value);
    std::printf("\n");
  };
  double period = 1000.0 / options.refreshHz;
  figure("runs", "%.0f", options.runs);
  figure("measured_seconds", "%.1f", options.seconds);
  figure("frame_period_ms", "%.3f", period);
  if (!options.wayland) {
    figure("startup_rounds", "%.0f", options.startupRounds);
    for (Side side : StartupSides) {
      figure(std::string(SideNames[side]) + "_startup_ms", "%.1f", Median(startups[side]));
    }
  }
  for (int setting = 0; setting < SettingCount; ++setting) {
    PrintSetting(options, display, runs, setting);
  }

  auto median = [&](int setting, Side side, double RunFigures::*member) {
    return MedianOf(runs[setting][side], member);
  };
  auto ratio = [](double a, double b) { return b > 0.0 ? a / b : 0.0; };
  auto cpu = [&](int setting, Side side) { return median(setting, side, &RunFigures::cpuPercent); };
  // With the display server's share, which a program causes by its presents.
  auto cpuWithServer = [&](int setting, Side side) {
    return cpu(setting, side) + median(setting, side, &RunFigures::serverCpuPercent);
  };
  const std::string server = display.serverName;
  figure("cpu_ratio", "%.3f", ratio(cpu(MainSetting, Program), cpu(MainSetting, Bare)));
  figure("cpu_default_threads_ratio", "%.3f",
         ratio(cpu(DefaultThreadsSetting, Program), cpu(DefaultThreadsSetting, Bare)));
  figure("cpu_with_" + server + "_ratio", "%.3f",
         ratio(cpuWithServer(MainSetting, Program), cpuWithServer(MainSetting, Bare)));
  figure("cpu_default_threads_with_" + server + "_ratio", "%.3f",
         ratio(cpuWithServer(DefaultThreadsSetting, Program),
               cpuWithServer(DefaultThreadsSetting, Bare)));
  if (!options.wholeEnv.empty()) {
    // The whole redraw, measured in the same runs: what the damage-driven
    // frames save, and where the whole redraw stands against the floor.
    for (int setting : {MainSetting, DefaultThreadsSetting}) {
      std::string s = Settings[setting].prefix;
      figure("cpu_" + s + "whole_ratio", "%.3f", ratio(cpu(setting, Whole), cpu(setting, Bare)));
      figure("cpu_" + s + "whole_with_" + server + "_ratio", "%.3f",
             ratio(cpuWithServer(setting, Whole), cpuWithServer(setting, Bare)));
      figure("cpu_" + s + "damage_vs_whole_ratio", "%.3f",
             ratio(cpu(setting, Program), cpu(setting, Whole)));
      figure("cpu_" + s + "damage_vs_whole_with_" + server + "_ratio", "%.3f",
             ratio(cpuWithServer(setting, Program), cpuWithServer(setting, Whole)));
    }
  }
  if (!options.wayland) {
    auto startup = [&](Side side) { return Median(startups[side]); };
    auto rss = [&](Side side) { return median(MainSetting, side, &RunFigures::rssPeakKb); };
    figure("startup_ratio", "%.3f", ratio(startup(Program), startup(Bare)));
    figure("startup_vs_textured_ratio", "%.3f", ratio(startup(Program), startup(Textured)));
    figure("startup_vs_imgui_ratio", "%.3f", ratio(startup(Program), startup(ImGui)));
    figure("cpu_vs_textured_ratio", "%.3f",
           ratio(cpu(MainSetting, Program), cpu(MainSetting, Textured)));
    figure("cpu_default_threads_vs_textured_ratio", "%.3f",
           ratio(cpu(DefaultThreadsSetting, Program), cpu(DefaultThreadsSetting, Textured)));
    figure("cpu_vs_imgui_ratio", "%.3f", ratio(cpu(MainSetting, Program), cpu(MainSetting, ImGui)));
    figure("cpu_default_threads_vs_imgui_ratio", "%.3f",
           ratio(cpu(DefaultThreadsSetting, Program), cpu(DefaultThreadsSetting, ImGui)));
    figure("cpu_with_xvfb_vs_imgui_ratio", "%.3f",
           ratio(cpuWithServer(MainSetting, Program), cpuWithServer(MainSetting, ImGui)));
    figure("still_cpu_ratio", "%.3f", ratio(cpu(StillSetting, Program), cpu(StillSetting, Bare)));
    figure("still_cpu_with_xvfb_ratio", "%.3f",
           ratio(cpuWithServer(StillSetting, Program), cpuWithServer(StillSetting, Bare)));
    figure("rss_ratio", "%.3f", ratio(rss(Program), rss(Bare)));
    figure("rss_vs_textured_ratio", "%.3f", ratio(rss(Program), rss(Textured)));
    figure("rss_vs_imgui_ratio", "%.3f", ratio(rss(Program), rss(ImGui)));
  }
  figure("frame_p99_over_period_ms", "%.3f", median(MainSetting, Program, &RunFigures::lateP99Ms));

  if (!options.dataDir.empty() && !WriteData(options, display, runs)) {
    std::fprintf(stderr, "bb-sidebyside: cannot write the plot's data to %s\n",
                 options.dataDir.c_str());
    ok = false;
  }
  for (const std::string& file : scratch) unlink(file.c_str());
  rmdir(base.c_str());
  return ok ? 0 : 1;
}
