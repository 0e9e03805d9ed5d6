// A burst of 1,000 pointer events in one second, three of them left clicks on
// Start, the rest one-pixel motions: the motion must not bury a click (each
// click keeps Start switched off for another 600 ms, so a lost one shows as
// Start lighting up early), and the program keeps presenting frames at the
// display rate meanwhile, as the preloaded swap shim records from outside.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/faults/support.h"

namespace {

constexpr double FramePeriodMs = 1000.0 / 60.0;
// Part of Start the pointer (its tip at (136, 60), jiggling by a pixel)
// leaves uncovered.
constexpr Box StartArea{70, 0, 134, 58};

struct Sample {
  double atMs;
  double level;  // 0 as Start looks switched off, 1 as it looks lit
};

// Where a picture of Start lies between the two references, by projection
// onto the line from dark to lit; robust to the GPU's rounding.
double LevelOf(const Image& shot, const Image& dark, const Image& lit) {
  double along = 0.0, length = 0.0;
  for (int y = StartArea.y0; y < StartArea.y1; ++y) {
    for (int x = StartArea.x0; x < StartArea.x1; ++x) {
      for (int c = 0; c < 3; ++c) {
        double d = PixelAt(dark, x, y)[c];
        double span = PixelAt(lit, x, y)[c] - d;
        along += (PixelAt(shot, x, y)[c] - d) * span;
        length += span * span;
      }
    }
  }
  return length > 0.0 ? along / length : 0.0;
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

class BurstFault : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/bb-swaps-XXXXXX";
    int file = mkstemp(pattern);
    ASSERT_GE(file, 0);
    close(file);
    swapLog = pattern;
    ASSERT_TRUE(StartSession(session, {"LD_PRELOAD=" + SwapShimPath(), "BB_SWAP_LOG=" + swapLog}));
    display = session.server.display;
    SleepMs(300);
  }
  void TearDown() override {
    EndSession(session);
    unlink(swapLog.c_str());
  }

  Image Grab() {
    Image shot;
    EXPECT_TRUE(GrabWindow(session.connection, session.window, shot));
    return shot;
  }

  Session session;
  std::string display;
  std::string swapLog;
};

TEST_F(BurstFault, NoClickIsLostToMotionAndTheFrameRateHolds) {
  ASSERT_TRUE(MovePointerBy(display, 136, 60));
  SleepMs(500);
  Image lit = Grab();
  // Start's hotkey switches it off for 600 ms: the dark reference.
  ASSERT_TRUE(HoldKey(display, "space"));
  SleepMs(400);
  Image dark = Grab();
  SleepMs(900);
  ASSERT_GT(LevelOf(Grab(), dark, lit), 0.9) << "Start did not light again after its hold";

  // Clicks 450 ms apart: each one keeps Start off past the next, so Start
  // stays off throughout if and only if none is lost.
  Burst burst;
  bool burstRan = false;
  std::thread sender([&] { burstRan = RunBurst(display, 1000, 1000, {0, 450, 900}, burst); });
  double from = NowMs();
  std::vector<Sample> samples;
  while (NowMs() - from < 2800) {
    samples.push_back({NowMs(), LevelOf(Grab(), dark, lit)});
    SleepMs(8);
  }
  sender.join();
  ASSERT_TRUE(burstRan) << "bb-xburst failed";
  ASSERT_EQ(burst.clicks.size(), 3u);
  double first = burst.clicks.front(), last = burst.clicks.back();
  ASSERT_LT(burst.end - from, 1300.0) << "the burst itself took too long";
  std::string trace = Describe(samples, first);

  auto early = std::find_if(samples.begin(), samples.end(), [&](const Sample& s) {
    return s.atMs >= first + 250 && s.atMs <= last + 550 && s.level >= 0.3;
  });
  if (early != samples.end()) {
    ADD_FAILURE() << "Start lit at " << early->atMs - first
                  << " ms: a click was lost or came late; " << trace;
  }
  auto relit = std::find_if(samples.begin(), samples.end(),
                            [&](const Sample& s) { return s.atMs > last && s.level > 0.7; });
  ASSERT_NE(relit, samples.end()) << "Start never lit again: " << trace;
  EXPECT_GE(relit->atMs - last, 600.0) << trace;
  EXPECT_LE(relit->atMs - last, 950.0) << "the last click was taken late: " << trace;

  // Frames presented while the burst and its clicks were being handled.
  std::vector<double> stamps = ReadSwapLog(swapLog);
  std::vector<double> intervals;
  double previous = -1.0;
  int frames = 0;
  for (double stamp : stamps) {
    if (stamp < first || stamp > last + 600) continue;
    ++frames;
    if (previous >= 0.0) intervals.push_back(stamp - previous);
    previous = stamp;
  }
  double span = last + 600 - first;
  ASSERT_FALSE(intervals.empty()) << "no swap recorded; is the shim preloaded?";
  std::sort(intervals.begin(), intervals.end());
  double p99 = intervals[(intervals.size() * 99 + 99) / 100 - 1];
  EXPECT_GE(frames * 1000.0 / span, 54.0) << frames << " frames in " << span << " ms";
  EXPECT_LE(p99, 2 * FramePeriodMs);
  EXPECT_LE(intervals.back(), 4 * FramePeriodMs);

  EXPECT_TRUE(ProgramAlive(session.program));
  ASSERT_TRUE(HoldKey(display, "Escape"));
  ASSERT_TRUE(WaitProgram(session.program, 1000));
  EXPECT_EQ(session.program.exitCode, 0);
}

}  // namespace
