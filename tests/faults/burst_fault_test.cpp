// A burst of 1,000 pointer events in one second, three of them left clicks on
// Start, the rest one-pixel motions: the motion must not bury a click (each
// click keeps Start switched off for another 600 ms, so a lost one shows as
// Start lighting up early, a late one as Start lighting up late). The frames
// the program presents meanwhile, as the preloaded swap shim records them
// from outside, are reported as figures: a frame rate is a benchmark's
// business, and a loaded machine lowers it without any fault of the program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/faults/support.h"

namespace {

constexpr double FramePeriodMs = 1000.0 / 60.0;
constexpr double HoldMs = 600.0;  // a click keeps Start off at least this long
// How late a click may be taken: some thirty frames at 60 Hz. One left
// behind the motion, at one event a pass, would wait sixteen seconds.
constexpr double ClickLagMs = 500.0;
// Start's fade from off to 0.7 lit at 1,500 levels a second, and a frame.
constexpr double RelightMs = 0.7 * 255.0 / 1500.0 * 1000.0 + FramePeriodMs;
constexpr double WaitMs = 3000.0;  // only a loaded machine comes near it
// Part of Start the pointer (its tip at (136, 60), jiggling by a pixel)
// leaves uncovered.
constexpr Box StartArea{70, 0, 134, 58};

struct Sample {
  double atMs;
  double level;  // 0 as Start looks switched off, 1 as it looks lit
};

double LevelOf(const Image& shot) {
  return FitButton(shot, Start, StartArea).level / 255.0;
}

std::string Describe(const std::vector<Sample>& samples, double fromMs) {
  std::string text;
  char item[48];
  for (const Sample& s : samples) {
    std::snprintf(item, sizeof item, "%.0f:%.2f ", s.atMs - fromMs, s.level);
    text += item;
  }
  return text;
}

class BurstFault : public SwapLoggedSession {
 protected:
  double Level() {
    Image shot;
    EXPECT_TRUE(GrabWindow(session.connection, session.window, shot));
    return LevelOf(shot);
  }

  // Waits until Start's level is at least (or at most) `bound`.
  bool WaitForLevel(bool above, double bound) {
    for (double from = NowMs(); NowMs() - from < WaitMs; SleepMs(10)) {
      double level = Level();
      if (above ? level >= bound : level <= bound) return true;
    }
    return false;
  }
};

TEST_F(BurstFault, NoClickIsLostOrDelayedByMotion) {
  ASSERT_TRUE(MovePointerBy(display, 136, 60));
  ASSERT_TRUE(WaitForLevel(true, 0.7)) << "Start never lit";
  // Start's hotkey switches it off and holds it: it darkens, then lights again.
  ASSERT_TRUE(HoldKey(display, "space"));
  ASSERT_TRUE(WaitForLevel(false, 0.3)) << "Space did not switch Start off";
  ASSERT_TRUE(WaitForLevel(true, 0.7)) << "Start did not light again after its hold";

  // Clicks 450 ms apart: each one keeps Start off past the next, so Start
  // stays off throughout if and only if none is lost.
  Burst burst;
  bool burstRan = false;
  std::atomic<bool> sent{false};
  std::thread sender([&] {
    burstRan = RunBurst(display, 1000, 1000, {0, 450, 900}, burst);
    sent = true;
  });
  // Followed until the last click's hold and the longest lag allowed have
  // run out, however late a loaded machine sends the burst.
  double from = NowMs();
  std::vector<Sample> samples;
  auto following = [&] {
    if (NowMs() - from > 10000.0) return false;
    if (!sent) return true;
    return !burst.clicks.empty() &&
           NowMs() < burst.clicks.back() + HoldMs + ClickLagMs + RelightMs + 100.0;
  };
  while (following()) {
    samples.push_back({NowMs(), Level()});
    SleepMs(8);
  }
  sender.join();
  ASSERT_TRUE(burstRan) << "bb-xburst failed";
  ASSERT_EQ(burst.clicks.size(), 3u);
  for (std::size_t i = 1; i < burst.clicks.size(); ++i) {
    ASSERT_LT(burst.clicks[i] - burst.clicks[i - 1], HoldMs - 100.0)
        << "the burst itself came too slowly to keep Start held";
  }
  double first = burst.clicks.front(), last = burst.clicks.back();
  std::string trace = Describe(samples, first);

  auto dark = std::find_if(samples.begin(), samples.end(),
                           [&](const Sample& s) { return s.atMs >= first && s.level <= 0.3; });
  ASSERT_NE(dark, samples.end()) << "the first click never switched Start off: " << trace;
  EXPECT_LE(dark->atMs - first, ClickLagMs + RelightMs)
      << "the first click was taken late: " << trace;
  // Until the last click's hold has run out Start cannot light again, unless
  // a click was lost.
  auto early = std::find_if(dark, samples.end(), [&](const Sample& s) {
    return s.atMs <= last + HoldMs && s.level >= 0.3;
  });
  if (early != samples.end()) {
    ADD_FAILURE() << "Start lit at " << early->atMs - first << " ms: a click was lost; " << trace;
  }
  auto relit = std::find_if(samples.begin(), samples.end(),
                            [&](const Sample& s) { return s.atMs > last && s.level > 0.7; });
  ASSERT_NE(relit, samples.end()) << "Start never lit again: " << trace;
  EXPECT_GE(relit->atMs - last, HoldMs) << trace;
  EXPECT_LE(relit->atMs - last, HoldMs + ClickLagMs + RelightMs)
      << "the last click was taken late: " << trace;

  // Frames presented while the burst and its clicks were being handled.
  std::vector<double> stamps = ReadSwapLog(swapLog);
  std::vector<double> intervals;
  double previous = -1.0;
  int frames = 0;
  for (double stamp : stamps) {
    if (stamp < first || stamp > last + HoldMs) continue;
    ++frames;
    if (previous >= 0.0) intervals.push_back(stamp - previous);
    previous = stamp;
  }
  ASSERT_FALSE(stamps.empty()) << "no swap recorded; is the shim preloaded?";
  if (!intervals.empty()) {
    std::sort(intervals.begin(), intervals.end());
    double span = last + HoldMs - first;
    double p99 = intervals[(intervals.size() * 99 + 99) / 100 - 1];
    std::printf("burst frames: %.1f a second, interval p99 %.1f ms, longest %.1f ms\n",
                frames * 1000.0 / span, p99, intervals.back());
    RecordProperty("frames_per_second", std::to_string(frames * 1000.0 / span));
    RecordProperty("interval_p99_ms", std::to_string(p99));
    RecordProperty("interval_max_ms", std::to_string(intervals.back()));
  }

  EXPECT_TRUE(ProgramAlive(session.program));
  ASSERT_TRUE(HoldKey(display, "Escape"));
  ASSERT_TRUE(WaitProgram(session.program, 3000));
  EXPECT_EQ(session.program.exitCode, 0);
}

}  // namespace
