// Frames keep to the display's refresh on both drivers: on Xvfb, where a
// swap returns at once, the program sleeps to its own deadlines; on sway the
// swap itself waits for the compositor's frame. Timed from outside by the
// preloaded swap shim while the pointer moves a pixel every few ms, so that
// every frame differs from the one before and must be presented. The bounds
// only catch a loop that spins or stalls; the precise figures are printed
// for the record.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/drivers.h"
#include "tests/e2e/harness.h"

namespace {

constexpr double PeriodMs = 1000.0 / 60.0;  // Xvfb's assumed rate, sway's headless output

class PacingE2e : public ::testing::TestWithParam<Driver> {
 protected:
  void SetUp() override {
    swapLog = MakeTempFile("bb-swaps");
    ASSERT_FALSE(swapLog.empty());
    START_SESSION_OR_SKIP(
        session, GetParam(),
        (std::vector<std::string>{"LD_PRELOAD=" + SwapShimPath(), "BB_SWAP_LOG=" + swapLog}));
  }
  void TearDown() override {
    EndSession(session);
    unlink(swapLog.c_str());
  }

  Session session;
  std::string swapLog;
};

TEST_P(PacingE2e, FramesFollowTheRefreshWhileThePointerMoves) {
  ASSERT_TRUE(WaitUntilDriven(session)) << "the loop never ran with the focus";
  ASSERT_TRUE(MovePointerBy(session, 300, 100));
  SleepMs(500);  // past the start-up frames
  // Right along the empty row below the buttons and back, a pixel every
  // 5 ms: a few steps in every frame.
  double from = NowMs();
  for (int step = 0; step < 560; ++step) {
    ASSERT_TRUE(NudgePointer(session, step < 280 ? 1 : -1, 0));
    SleepMs(5);
  }
  double to = NowMs();

  std::vector<double> intervals;
  double previous = -1.0;
  for (double stamp : ReadSwapLog(swapLog)) {
    if (stamp < from || stamp > to) continue;
    if (previous >= 0.0) intervals.push_back(stamp - previous);
    previous = stamp;
  }
  ASSERT_GT(intervals.size(), 10u) << "no swaps recorded; is the shim preloaded?";
  std::vector<double> sorted = intervals;
  std::sort(sorted.begin(), sorted.end());
  double total = 0.0;
  for (double i : intervals) total += i;
  const double rate = 1000.0 * intervals.size() / total;
  const double median = sorted[sorted.size() / 2];
  const double p99 = sorted[(sorted.size() * 99 + 99) / 100 - 1];
  std::printf("%s: %zu intervals, %.2f frames/s, median %.3f ms, p99 %.3f ms, max %.3f ms\n",
              DriverName(GetParam()), intervals.size(), rate, median, p99, sorted.back());

  // Only faults, with room for a loaded machine: unpaced, the loop runs at
  // hundreds of frames a second here, while the pacing catches up at most
  // one period after a late frame, so its rate cannot pass the refresh by
  // half; a loop that stalls (a swap that waits for nothing, a frame only on
  // input) shows intervals of whole seconds or a rate near nothing. How
  // close the figures keep to the refresh is printed above, for the record.
  EXPECT_LE(rate, 1.5 * 1000.0 / PeriodMs) << "frames faster than the refresh: not paced";
  EXPECT_GE(rate, 0.25 * 1000.0 / PeriodMs) << "the loop stalls";
  EXPECT_LE(sorted.back(), 500.0) << "the loop stalled";
  EXPECT_TRUE(ProgramAlive(session.program));
}

INSTANTIATE_TEST_SUITE_P(OnBothDrivers, PacingE2e, BothDrivers, DriverTestName());

}  // namespace
