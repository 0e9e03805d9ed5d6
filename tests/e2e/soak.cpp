// bb-soak: drives the real program on a private Xvfb or headless sway for
// some minutes with seeded random input (pointer motion, left clicks, the
// five hotkeys held across frames, close requests), samples its resident
// memory about once a second, and ends it with Escape. scripts/soak runs it.
//
//   bb-soak x11|wayland MINUTES SEED
//   BB_SOAK_RSS_LOG=file   keeps the samples (seconds, VmRSS kB)
//
// Exit 0 when the program lived throughout, ended with 0 on Escape, and its
// resident memory grew by less than 1% from the one-minute sample to the
// last (for a one-minute run, from the sample at about 15 s); 1 when not; 77
// when the display server itself could not start (sway missing), with the
// reason.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

struct RssSample {
  double seconds;
  long kb;
};

long ResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[1], "x11") != 0 && std::strcmp(argv[1], "wayland") != 0)) {
    std::fprintf(stderr, "usage: bb-soak x11|wayland MINUTES SEED\n");
    return 2;
  }
  const Driver driver = std::strcmp(argv[1], "x11") == 0 ? Driver::X11 : Driver::Wayland;
  const int minutes = std::atoi(argv[2]);
  const unsigned long seed = std::strtoul(argv[3], nullptr, 10);
  const char* name = DriverName(driver);

  Session session;
  std::string whyNot;
  bool serverMissing = false;
  if (!StartSession(session, driver, {}, &whyNot, &serverMissing)) {
    std::printf("soak: %s: %s\n", serverMissing ? "skipped" : "FAILED", whyNot.c_str());
    return serverMissing && driver == Driver::Wayland ? 77 : 1;
  }
  const pid_t pid = session.program.pid;
  std::vector<RssSample> samples;
  int actions = 0;
  auto fail = [&](const std::string& why) {
    std::printf("soak: FAILED on %s: %s\nsoak: seed %lu\n", name, why.c_str(), seed);
    std::string text = ProgramStderr(session.program);
    if (session.program.exited) text = session.program.stderrText;
    if (!text.empty()) std::printf("soak: the program's standard error:\n%s", text.c_str());
    EndSession(session);
    return 1;
  };
  if (!WaitUntilDriven(session)) return fail("the program never took input");
  std::printf("soak: program pid %d on %s for %d min\n", pid, name, minutes);
  std::fflush(stdout);

  std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const char* hotkeys[] = {"Shift_L", "space", "Tab", "Return", "Shift_R"};
  const double started = NowMs();
  const double deadline = started + minutes * 60000.0;
  double nextSample = started;
  auto sample = [&] {
    if (NowMs() < nextSample) return;
    nextSample += 1000.0;
    if (long kb = ResidentKb(pid); kb > 0) samples.push_back({(NowMs() - started) / 1000.0, kb});
  };
  while (NowMs() < deadline) {
    if (!ProgramAlive(session.program)) {
      return fail("the program died after " + std::to_string(actions) + " actions");
    }
    sample();
    const int pick = below(20);
    bool ok = true;
    if (pick < 10) {  // motion, mostly short, sometimes across the screen
      const int span = below(4) == 0 ? 700 : 120;
      const int dx = below(2 * span + 1) - span;
      const int dy = below(span / 2 + 1) - span / 4;
      ok = MovePointerBy(session, dx, dy);
    } else if (pick < 14) {
      ok = ClickLeft(session);
    } else if (pick < 19) {
      ok = HoldKey(session, hotkeys[below(5)], below(80) + 50);
    } else {
      ok = SendCloseRequest(session);
    }
    if (!ok) return fail("input could not be sent after " + std::to_string(actions) + " actions");
    ++actions;
    for (const double until = NowMs() + below(150) + 10; NowMs() < until; SleepMs(5)) sample();
  }
  if (!ProgramAlive(session.program)) {
    return fail("the program died after " + std::to_string(actions) + " actions");
  }
  for (const double until = NowMs() + 1200; NowMs() < until; SleepMs(20)) sample();
  // Escape acts only with the focus, which a click of the input may have
  // given elsewhere on Wayland: taken back first.
  if (driver == Driver::Wayland) FocusSwayWindow(session.compositor, WindowTitle);
  if (!HoldKey(session, "Escape", 150)) return fail("Escape could not be sent");
  if (!WaitProgram(session.program, 5000))
    return fail("the program did not end within 5 s of Escape");
  if (session.program.exitCode != 0) {
    return fail("the program ended with " + std::to_string(session.program.exitCode) +
                " on Escape");
  }

  if (const char* log = std::getenv("BB_SOAK_RSS_LOG"); log != nullptr && *log != '\0') {
    if (FILE* out = std::fopen(log, "w")) {
      for (const RssSample& s : samples) std::fprintf(out, "%.0f %ld\n", s.seconds, s.kb);
      std::fclose(out);
    }
  }
  const double from = minutes == 1 ? 15.0 : 60.0;
  const RssSample* base = nullptr;
  long peak = 0;
  for (const RssSample& s : samples) {
    if (base == nullptr && s.seconds >= from) base = &s;
    if (s.kb > peak) peak = s.kb;
  }
  if (base == nullptr) return fail("too few memory samples");
  const RssSample& last = samples.back();
  const double growth =
      100.0 * static_cast<double>(last.kb - base->kb) / static_cast<double>(base->kb);
  std::printf("soak: %s: %d actions, %zu memory samples, exit code 0\n", name, actions,
              samples.size());
  std::printf(
      "soak: VmRSS %ld kB at %.0f s, %ld kB at %.0f s (peak %ld kB): growth %.3f%% from the %.0f s "
      "sample\n",
      base->kb, base->seconds, last.kb, last.seconds, peak, growth, from);
  EndSession(session);
  if (growth >= 1.0) {
    std::printf("soak: FAILED on %s: resident memory grew by %.3f%%\nsoak: seed %lu\n", name,
                growth, seed);
    return 1;
  }
  std::printf("soak: passed on %s\n", name);
  return 0;
}
