// Measures the real program and the bare SDL2 + GL window alternately on the
// X server named by DISPLAY, from outside both: time from start to the first
// presented frame, CPU use at the paced rate, peak resident memory, and the
// frame intervals, all taken with the swap-timestamping shim preloaded.
//
//   bb-sidebyside --program PATH --bare PATH --shim PATH
//                 [--rounds N] [--startup-rounds N] [--seconds S] [--warmup S]
//                 [--refresh HZ]
//
// Prints one `name: value` line per figure; the ratios are program / bare of
// the medians over the rounds. Exits 1 when a run could not be measured (no
// first frame, the process died, it did not end with 0 on Escape).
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

struct Options {
  std::string program, bare, shim;
  int rounds = 3;
  int startupRounds = 10;
  double seconds = 10.0;
  double warmup = 1.0;
  double refreshHz = 60.0;
};

struct RunFigures {
  double startupMs = 0.0;
  double cpuPercent = 0.0;
  double rssPeakKb = 0.0;
  double frameMedianMs = 0.0;
  double frameP99Ms = 0.0;
  double frameMaxMs = 0.0;
  double framesPerSecond = 0.0;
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
                    const std::string& outputPath) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  setenv("LD_PRELOAD", shim.c_str(), 1);
  setenv("BB_SWAP_LOG", log.c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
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

// utime + stime of every thread of the process, in seconds.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name may hold spaces; the fields after it start past ')'.
  std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1.0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  double ticks = 0.0;
  // Fields 3.. follow; utime and stime are fields 14 and 15.
  for (int index = 3; index <= 15 && (fields >> field); ++index) {
    if (index == 14 || index == 15) ticks += std::strtod(field.c_str(), nullptr);
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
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

// Starts the program with the shim and waits for its first presented frame.
// -1 when it shows none.
pid_t StartAndWaitForFrame(const Options& options, const std::string& path, const std::string& log,
                           const std::string& output, double& startupMs) {
  unlink(log.c_str());
  std::int64_t started = MonotonicNs();
  pid_t pid = StartMeasured(path, options.shim, log, output);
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

// Both programs end on the release of Escape, held across frames so that a
// once-per-frame keyboard snapshot sees it down first.
bool EndWithEscape(pid_t pid, const std::string& path) {
  RunCommand({"xdotool", "keydown", "Escape"});
  SleepMs(150);
  RunCommand({"xdotool", "keyup", "Escape"});
  int status = WaitForExit(pid, 3000);
  if (status != 0) {
    std::fprintf(stderr, "bb-sidebyside: %s did not end with 0 on Escape (status %d)\n",
                 path.c_str(), status);
    if (status < 0) Terminate(pid);
    return false;
  }
  return true;
}

bool MeasureOnce(const Options& options, const std::string& path, const std::string& log,
                 const std::string& output, RunFigures& figures) {
  pid_t pid = StartAndWaitForFrame(options, path, log, output, figures.startupMs);
  if (pid < 0) return false;

  SleepMs(options.warmup * 1000.0);
  double cpuBefore = CpuSeconds(pid);
  std::int64_t windowStart = MonotonicNs();
  SleepMs(options.seconds * 1000.0);
  double cpuAfter = CpuSeconds(pid);
  std::int64_t windowEnd = MonotonicNs();
  figures.rssPeakKb = StatusKb(pid, "VmHWM");
  if (ExitStatusIfEnded(pid) >= 0 || cpuBefore < 0.0 || cpuAfter < 0.0) {
    std::fprintf(stderr, "bb-sidebyside: %s ended while measured\n", path.c_str());
    return false;
  }
  figures.cpuPercent =
      100.0 * (cpuAfter - cpuBefore) / (static_cast<double>(windowEnd - windowStart) / 1e9);

  std::vector<double> intervals;
  std::int64_t previous = -1;
  int frames = 0;
  for (std::int64_t stamp : ReadStamps(log)) {
    if (stamp < windowStart || stamp > windowEnd) continue;
    ++frames;
    if (previous >= 0) intervals.push_back(static_cast<double>(stamp - previous) / 1e6);
    previous = stamp;
  }
  figures.frameMedianMs = Median(intervals);
  figures.frameP99Ms = Percentile(intervals, 0.99);
  figures.frameMaxMs =
      intervals.empty() ? 0.0 : *std::max_element(intervals.begin(), intervals.end());
  figures.framesPerSecond = frames / (static_cast<double>(windowEnd - windowStart) / 1e9);
  return EndWithEscape(pid, path);
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string name = argv[i];
    std::string value = argv[i + 1];
    if (name == "--program") {
      options.program = value;
    } else if (name == "--bare") {
      options.bare = value;
    } else if (name == "--shim") {
      options.shim = value;
    } else if (name == "--rounds") {
      options.rounds = std::atoi(value.c_str());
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
  return argc % 2 == 1 && !options.program.empty() && !options.bare.empty() &&
         !options.shim.empty() && options.rounds > 0 && options.startupRounds > 0 &&
         options.seconds > 0.0 && options.refreshHz > 0.0;
}

double MedianOf(const std::vector<RunFigures>& runs, double RunFigures::*member) {
  std::vector<double> values;
  for (const RunFigures& run : runs) values.push_back(run.*member);
  return Median(values);
}

void PrintSide(const char* side, const std::vector<RunFigures>& runs,
               const std::vector<double>& startups) {
  std::printf("%s_startup_ms: %.1f\n", side, Median(startups));
  std::printf("%s_cpu_percent: %.1f\n", side, MedianOf(runs, &RunFigures::cpuPercent));
  std::printf("%s_rss_peak_kb: %.0f\n", side, MedianOf(runs, &RunFigures::rssPeakKb));
  std::printf("%s_frame_median_ms: %.3f\n", side, MedianOf(runs, &RunFigures::frameMedianMs));
  std::printf("%s_frame_p99_ms: %.3f\n", side, MedianOf(runs, &RunFigures::frameP99Ms));
  std::printf("%s_frame_max_ms: %.3f\n", side, MedianOf(runs, &RunFigures::frameMaxMs));
  std::printf("%s_frames_per_second: %.2f\n", side, MedianOf(runs, &RunFigures::framesPerSecond));
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: bb-sidebyside --program PATH --bare PATH --shim PATH [--rounds N] "
                 "[--startup-rounds N] [--seconds S] [--warmup S] [--refresh HZ]\n");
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

  std::vector<RunFigures> programRuns, bareRuns;
  std::vector<double> programStartups, bareStartups;
  auto pathOf = [&](bool program) -> const std::string& {
    return program ? options.program : options.bare;
  };
  auto tagOf = [](bool program, const char* kind, int round) {
    return std::string(program ? "program" : "bare") + "-" + kind + std::to_string(round);
  };
  std::vector<std::string> scratch;
  auto scratchFile = [&](const std::string& name) {
    scratch.push_back(base + "/" + name);
    return scratch.back();
  };

  bool ok = true;
  // One start of each first, unmeasured, so that neither side pays for
  // reading the GL driver from disk.
  for (int round = -1; round < options.startupRounds && ok; ++round) {
    for (int turn = 0; turn < 2 && ok; ++turn) {
      // Alternate which goes first, so a drift of the machine's load over the
      // run does not always favour the same side.
      bool program = (turn == 0) == (round % 2 == 0);
      std::string tag = tagOf(program, "start", round + 1);
      double startupMs = 0.0;
      pid_t pid = StartAndWaitForFrame(options, pathOf(program), scratchFile(tag + ".log"),
                                       scratchFile(tag + ".txt"), startupMs);
      ok = pid >= 0 && EndWithEscape(pid, pathOf(program));
      if (ok && round >= 0) (program ? programStartups : bareStartups).push_back(startupMs);
    }
  }
  for (int round = 0; round < options.rounds && ok; ++round) {
    for (int turn = 0; turn < 2 && ok; ++turn) {
      bool program = (turn == 0) == (round % 2 == 0);
      std::string tag = tagOf(program, "run", round);
      RunFigures figures;
      ok = MeasureOnce(options, pathOf(program), scratchFile(tag + ".log"),
                       scratchFile(tag + ".txt"), figures);
      if (ok) (program ? programRuns : bareRuns).push_back(figures);
      std::fprintf(stderr,
                   "bb-sidebyside: %-13s cpu %.1f %%, rss %.0f kB, frames median %.3f p99 "
                   "%.3f max %.3f ms\n",
                   tag.c_str(), figures.cpuPercent, figures.rssPeakKb, figures.frameMedianMs,
                   figures.frameP99Ms, figures.frameMaxMs);
    }
  }
  if (!ok) {
    std::fprintf(stderr, "bb-sidebyside: logs kept in %s\n", base.c_str());
    return 1;
  }

  double period = 1000.0 / options.refreshHz;
  std::printf("rounds: %d\n", options.rounds);
  std::printf("startup_rounds: %d\n", options.startupRounds);
  std::printf("measured_seconds: %.1f\n", options.seconds);
  std::printf("frame_period_ms: %.3f\n", period);
  PrintSide("program", programRuns, programStartups);
  PrintSide("bare", bareRuns, bareStartups);
  auto ratio = [&](double RunFigures::*member) {
    double bare = MedianOf(bareRuns, member);
    return bare > 0.0 ? MedianOf(programRuns, member) / bare : 0.0;
  };
  std::printf("startup_ratio: %.3f\n", Median(programStartups) / Median(bareStartups));
  std::printf("cpu_ratio: %.3f\n", ratio(&RunFigures::cpuPercent));
  std::printf("rss_ratio: %.3f\n", ratio(&RunFigures::rssPeakKb));
  std::printf("frame_p99_over_period_ms: %.3f\n",
              MedianOf(programRuns, &RunFigures::frameP99Ms) - period);

  for (const std::string& file : scratch) unlink(file.c_str());
  rmdir(base.c_str());
  return 0;
}
