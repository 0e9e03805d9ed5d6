// Measures the real program, the bare SDL2 + GL window and the same scene in
// Dear ImGui on the X server named by DISPLAY, from outside all three alike:
// time from start to the first presented frame, CPU use at the paced rate
// (with the X server's own beside it), peak resident memory and the frame
// intervals, all taken with the swap-timestamping shim preloaded.
//
//   bb-sidebyside --program PATH --bare PATH --imgui PATH --shim PATH
//                 --xvfb-pid PID [--runs N] [--startup-rounds N]
//                 [--seconds S] [--warmup S] [--refresh HZ]
//
// Each run starts one program afresh, brings the pointer into the window by
// relative motion (the program reads nothing else) onto the background, so
// that both blinking buttons keep blinking, and measures it. Three settings:
//   - Mesa's rasteriser threads off (LP_NUM_THREADS=0) for all three;
//   - Mesa's own default for all three (an empty LP_NUM_THREADS, which Mesa
//     reads as unset and the program leaves alone);
//   - a still picture, threads off: both blinking buttons stopped by their
//     hotkeys, checked still by comparing screenshots.
// The programs and settings alternate run by run, so that a drift of the
// machine's load spreads over all of them. Figures are medians over the runs.
//
// Prints one `name: value` line per figure. Exits 1 when a run could not be
// measured (no first frame, the process died, it did not end with 0 on
// Escape), 0 otherwise: goals are for the reader, not asserted here.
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

namespace {

std::int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

void SleepMs(double ms) {
  timespec wait{};
  auto ns = static_cast<std::int64_t>(ms * 1e6);
  wait.tv_sec = static_cast<time_t>(ns / 1000000000);
  wait.tv_nsec = static_cast<long>(ns % 1000000000);
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

// The three programs measured, in the order of their names below.
enum Side { Program = 0, Bare = 1, ImGui = 2, SideCount = 3 };
constexpr const char* SideNames[SideCount] = {"program", "bare", "imgui"};

struct Setting {
  const char* prefix;     // between the side's name and the figure's
  const char* lpValue;    // LP_NUM_THREADS for all sides
  bool still;             // blinkers stopped, picture checked still
  bool sides[SideCount];  // which programs run in this setting
};

// The first is the main one: the older figure names without a prefix.
constexpr Setting Settings[] = {
    {"", "0", false, {true, true, true}},
    {"default_threads_", "", false, {true, true, true}},
    {"still_", "0", true, {true, true, false}},
};
constexpr int SettingCount = sizeof Settings / sizeof Settings[0];
constexpr int MainSetting = 0;
constexpr int DefaultThreadsSetting = 1;
constexpr int StillSetting = 2;

// Where the pointer rests: inside the window, off every button (the row is
// y 0..69, x 0..349), reached from the window's top-left corner.
constexpr int PointerDx = 450;
constexpr int PointerDy = 140;

struct Options {
  std::string paths[SideCount];
  std::string shim;
  pid_t xvfbPid = 0;
  int runs = 5;
  int startupRounds = 10;
  double seconds = 4.0;
  double warmup = 1.0;
  double refreshHz = 60.0;
};

struct RunFigures {
  double cpuPercent = 0.0;
  double xvfbCpuPercent = 0.0;
  double rssPeakKb = 0.0;
  double frameMedianMs = 0.0;
  double frameP99Ms = 0.0;
  double lateP99Ms = 0.0;  // p99 of each interval's distance past its refresh deadline
  double frameMaxMs = 0.0;
  double presentsPerSecond = 0.0;
  double threads = 0.0;
  bool stillChecked = false;  // still setting: three screenshots were equal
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

pid_t StartMeasured(const std::string& path, const std::string& shim, const std::string& log,
                    const std::string& outputPath, const char* lpValue) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  setenv("LD_PRELOAD", shim.c_str(), 1);
  setenv("BB_SWAP_LOG", log.c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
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
    SleepMs(5);
  }
  return -1;
}

void Terminate(pid_t pid) {
  kill(pid, SIGTERM);
  if (WaitForExit(pid, 2000) >= 0) return;
  kill(pid, SIGKILL);
  WaitForExit(pid, 2000);
}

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

// Starts a program with the shim and waits for its first presented frame.
// -1 when it shows none.
pid_t StartAndWaitForFrame(const Options& options, const std::string& path, const char* lpValue,
                           const std::string& log, const std::string& output, double& startupMs) {
  unlink(log.c_str());
  // The pointer starts every run at the window's top-left corner, where the
  // program's own pointer starts too.
  RunCommand({"xdotool", "mousemove", "0", "0"});
  std::int64_t started = MonotonicNs();
  pid_t pid = StartMeasured(path, options.shim, log, output, lpValue);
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
    SleepMs(0.5);
    stamps = ReadStamps(log);
  }
  startupMs = static_cast<double>(stamps.front() - started) / 1e6;
  return pid;
}

// Keys are held across frames: a once-per-frame keyboard snapshot misses a
// tap shorter than a frame.
void HoldKey(const char* key) {
  RunCommand({"xdotool", "keydown", key});
  SleepMs(150);
  RunCommand({"xdotool", "keyup", key});
}

// All three end on the release of Escape.
bool EndWithEscape(pid_t pid, const std::string& path) {
  HoldKey("Escape");
  int status = WaitForExit(pid, 3000);
  if (status != 0) {
    std::fprintf(stderr, "bb-sidebyside: %s did not end with 0 on Escape (status %d)\n",
                 path.c_str(), status);
    if (status < 0) Terminate(pid);
    return false;
  }
  return true;
}

// Three screenshots of the screen a third of a second apart, all equal.
bool PictureIsStill(const std::string& base) {
  std::string first;
  for (int shot = 0; shot < 3; ++shot) {
    if (shot > 0) SleepMs(330);
    std::string file = base + "/still.xwd";
    if (RunCommand({"xwd", "-silent", "-root", "-out", file}) != 0) return false;
    std::string picture = ReadFile(file);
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

bool MeasureOnce(const Options& options, Side side, const Setting& setting, const std::string& base,
                 const std::string& log, const std::string& output, RunFigures& figures) {
  const std::string& path = options.paths[side];
  double startupMs = 0.0;
  pid_t pid = StartAndWaitForFrame(options, path, setting.lpValue, log, output, startupMs);
  if (pid < 0) return false;

  // The program takes relative motion only once its window has the focus
  // and its first polls are done.
  SleepMs(300);
  RunCommand({"xdotool", "mousemove_relative", "--", std::to_string(PointerDx),
              std::to_string(PointerDy)});
  if (setting.still) {
    SleepMs(100);
    // Each stops the automatic toggling of one "1 : 1" button; the hold
    // that follows ends after 200 ms and the fades settle soon after.
    HoldKey("Shift_L");
    SleepMs(100);
    HoldKey("Shift_R");
    SleepMs(1000);
    figures.stillChecked = PictureIsStill(base);
  }

  SleepMs(options.warmup * 1000.0);
  double cpuBefore = CpuSeconds(pid);
  double xvfbBefore = CpuSeconds(options.xvfbPid);
  std::int64_t windowStart = MonotonicNs();
  SleepMs(options.seconds * 1000.0);
  double cpuAfter = CpuSeconds(pid);
  double xvfbAfter = CpuSeconds(options.xvfbPid);
  std::int64_t windowEnd = MonotonicNs();
  figures.rssPeakKb = StatusKb(pid, "VmHWM");
  figures.threads = static_cast<double>(TaskDirectories(pid).size());
  if (ExitStatusIfEnded(pid) >= 0 || cpuBefore < 0.0 || cpuAfter < 0.0) {
    std::fprintf(stderr, "bb-sidebyside: %s ended while measured\n", path.c_str());
    return false;
  }
  if (xvfbBefore < 0.0 || xvfbAfter < 0.0) {
    std::fprintf(stderr, "bb-sidebyside: the X server (pid %d) is gone\n", options.xvfbPid);
    Terminate(pid);
    return false;
  }
  double windowSeconds = static_cast<double>(windowEnd - windowStart) / 1e9;
  figures.cpuPercent = 100.0 * (cpuAfter - cpuBefore) / windowSeconds;
  figures.xvfbCpuPercent = 100.0 * (xvfbAfter - xvfbBefore) / windowSeconds;

  // A program may leave out the presents of unchanged frames; an interval
  // of k periods is then on time when it is close to k periods, so lateness
  // is measured from the nearest whole number of periods.
  double period = 1000.0 / options.refreshHz;
  std::vector<double> intervals, lateness;
  std::int64_t previous = -1;
  int frames = 0;
  for (std::int64_t stamp : ReadStamps(log)) {
    if (stamp < windowStart || stamp > windowEnd) continue;
    ++frames;
    if (previous >= 0) {
      double interval = static_cast<double>(stamp - previous) / 1e6;
      intervals.push_back(interval);
      double periods = std::max(1.0, std::round(interval / period));
      lateness.push_back(interval - periods * period);
    }
    previous = stamp;
  }
  figures.frameMedianMs = Median(intervals);
  figures.frameP99Ms = Percentile(intervals, 0.99);
  figures.lateP99Ms = Percentile(lateness, 0.99);
  figures.frameMaxMs =
      intervals.empty() ? 0.0 : *std::max_element(intervals.begin(), intervals.end());
  figures.presentsPerSecond = frames / windowSeconds;
  return EndWithEscape(pid, path);
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string name = argv[i];
    std::string value = argv[i + 1];
    if (name == "--program") {
      options.paths[Program] = value;
    } else if (name == "--bare") {
      options.paths[Bare] = value;
    } else if (name == "--imgui") {
      options.paths[ImGui] = value;
    } else if (name == "--shim") {
      options.shim = value;
    } else if (name == "--xvfb-pid") {
      options.xvfbPid = static_cast<pid_t>(std::atoi(value.c_str()));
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
  for (const std::string& path : options.paths) {
    if (path.empty()) return false;
  }
  return argc % 2 == 1 && !options.shim.empty() && options.xvfbPid > 0 && options.runs > 0 &&
         options.startupRounds > 0 && options.seconds > 0.0 && options.refreshHz > 0.0;
}

double MedianOf(const std::vector<RunFigures>& runs, double RunFigures::*member) {
  std::vector<double> values;
  for (const RunFigures& run : runs) values.push_back(run.*member);
  return Median(values);
}

using Runs = std::vector<RunFigures>[SettingCount][SideCount];

void PrintSetting(const Runs& runs, int setting) {
  for (int side = 0; side < SideCount; ++side) {
    if (!Settings[setting].sides[side]) continue;
    const std::vector<RunFigures>& r = runs[setting][side];
    std::string name = std::string(SideNames[side]) + "_" + Settings[setting].prefix;
    auto print = [&](const char* figure, const char* format, double value) {
      std::printf("%s%s: ", name.c_str(), figure);
      std::printf(format, value);
      std::printf("\n");
    };
    print("cpu_percent", "%.2f", MedianOf(r, &RunFigures::cpuPercent));
    print("xvfb_cpu_percent", "%.2f", MedianOf(r, &RunFigures::xvfbCpuPercent));
    print("rss_peak_kb", "%.0f", MedianOf(r, &RunFigures::rssPeakKb));
    print("threads", "%.0f", MedianOf(r, &RunFigures::threads));
    print("frames_per_second", "%.2f", MedianOf(r, &RunFigures::presentsPerSecond));
    print("frame_median_ms", "%.3f", MedianOf(r, &RunFigures::frameMedianMs));
    print("frame_p99_ms", "%.3f", MedianOf(r, &RunFigures::frameP99Ms));
    print("frame_max_ms", "%.3f", MedianOf(r, &RunFigures::frameMaxMs));
    if (Settings[setting].still) {
      double still = 0.0;
      for (const RunFigures& run : r) still += run.stillChecked ? 1.0 : 0.0;
      print("runs_still", "%.0f", still);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: bb-sidebyside --program PATH --bare PATH --imgui PATH --shim PATH "
                 "--xvfb-pid PID [--runs N] [--startup-rounds N] [--seconds S] [--warmup S] "
                 "[--refresh HZ]\n");
    return 2;
  }
  if (std::getenv("DISPLAY") == nullptr) {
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

  bool ok = true;
  // One start of each first, unmeasured, so that none pays for reading the
  // GL driver from disk; then the rounds, each starting with another side.
  std::vector<double> startups[SideCount];
  for (int round = -1; round < options.startupRounds && ok; ++round) {
    for (int turn = 0; turn < SideCount && ok; ++turn) {
      auto side = static_cast<Side>((turn + round + SideCount) % SideCount);
      std::string tag = std::string(SideNames[side]) + "-start" + std::to_string(round + 1);
      double startupMs = 0.0;
      pid_t pid =
          StartAndWaitForFrame(options, options.paths[side], Settings[MainSetting].lpValue,
                               scratchFile(tag + ".log"), scratchFile(tag + ".txt"), startupMs);
      ok = pid >= 0 && EndWithEscape(pid, options.paths[side]);
      if (ok && round >= 0) startups[side].push_back(startupMs);
    }
  }

  Runs runs;
  for (int run = 0; run < options.runs && ok; ++run) {
    for (int setting = 0; setting < SettingCount && ok; ++setting) {
      for (int turn = 0; turn < SideCount && ok; ++turn) {
        auto side = static_cast<Side>((turn + run + setting) % SideCount);
        if (!Settings[setting].sides[side]) continue;
        std::string tag = std::string(SideNames[side]) + "-" + Settings[setting].prefix + "run" +
                          std::to_string(run);
        RunFigures figures;
        ok = MeasureOnce(options, side, Settings[setting], base, scratchFile(tag + ".log"),
                         scratchFile(tag + ".txt"), figures);
        if (!ok) break;
        runs[setting][side].push_back(figures);
        std::fprintf(
            stderr,
            "bb-sidebyside: %-28s cpu %5.2f %% (X server %5.2f %%), %2.0f threads, "
            "rss %.0f kB, %.1f presents/s, p99 %.3f ms%s\n",
            tag.c_str(), figures.cpuPercent, figures.xvfbCpuPercent, figures.threads,
            figures.rssPeakKb, figures.presentsPerSecond, figures.frameP99Ms,
            Settings[setting].still ? (figures.stillChecked ? ", still" : ", NOT still") : "");
      }
    }
  }
  if (!ok) {
    std::fprintf(stderr, "bb-sidebyside: logs kept in %s\n", base.c_str());
    return 1;
  }

  double period = 1000.0 / options.refreshHz;
  std::printf("runs: %d\n", options.runs);
  std::printf("startup_rounds: %d\n", options.startupRounds);
  std::printf("measured_seconds: %.1f\n", options.seconds);
  std::printf("frame_period_ms: %.3f\n", period);
  for (int side = 0; side < SideCount; ++side) {
    std::printf("%s_startup_ms: %.1f\n", SideNames[side], Median(startups[side]));
  }
  for (int setting = 0; setting < SettingCount; ++setting) PrintSetting(runs, setting);

  auto median = [&](int setting, Side side, double RunFigures::*member) {
    return MedianOf(runs[setting][side], member);
  };
  auto ratio = [](double a, double b) { return b > 0.0 ? a / b : 0.0; };
  auto cpuRatio = [&](int setting, Side side) {
    return ratio(median(setting, Program, &RunFigures::cpuPercent),
                 median(setting, side, &RunFigures::cpuPercent));
  };
  // With the X server's share, which a program causes by its presents.
  auto cpuWithServer = [&](int setting, Side side) {
    return median(setting, side, &RunFigures::cpuPercent) +
           median(setting, side, &RunFigures::xvfbCpuPercent);
  };
  std::printf("startup_ratio: %.3f\n", ratio(Median(startups[Program]), Median(startups[Bare])));
  std::printf("startup_vs_imgui_ratio: %.3f\n",
              ratio(Median(startups[Program]), Median(startups[ImGui])));
  std::printf("cpu_ratio: %.3f\n", cpuRatio(MainSetting, Bare));
  std::printf("cpu_default_threads_ratio: %.3f\n", cpuRatio(DefaultThreadsSetting, Bare));
  std::printf("cpu_vs_imgui_ratio: %.3f\n", cpuRatio(MainSetting, ImGui));
  std::printf("cpu_default_threads_vs_imgui_ratio: %.3f\n", cpuRatio(DefaultThreadsSetting, ImGui));
  std::printf("cpu_with_xvfb_ratio: %.3f\n",
              ratio(cpuWithServer(MainSetting, Program), cpuWithServer(MainSetting, Bare)));
  std::printf("cpu_with_xvfb_vs_imgui_ratio: %.3f\n",
              ratio(cpuWithServer(MainSetting, Program), cpuWithServer(MainSetting, ImGui)));
  std::printf("still_cpu_ratio: %.3f\n", cpuRatio(StillSetting, Bare));
  std::printf("still_cpu_with_xvfb_ratio: %.3f\n",
              ratio(cpuWithServer(StillSetting, Program), cpuWithServer(StillSetting, Bare)));
  std::printf("rss_ratio: %.3f\n", ratio(median(MainSetting, Program, &RunFigures::rssPeakKb),
                                         median(MainSetting, Bare, &RunFigures::rssPeakKb)));
  std::printf("rss_vs_imgui_ratio: %.3f\n",
              ratio(median(MainSetting, Program, &RunFigures::rssPeakKb),
                    median(MainSetting, ImGui, &RunFigures::rssPeakKb)));
  std::printf("frame_p99_over_period_ms: %.3f\n",
              median(MainSetting, Program, &RunFigures::lateP99Ms));

  for (const std::string& file : scratch) unlink(file.c_str());
  rmdir(base.c_str());
  return 0;
}
