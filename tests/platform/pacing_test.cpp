// The swap pacing's deadline logic (platform/pacing.h) on a clock of the
// test's own, through the pacing's clock and sleep hooks: what passes of
// given lengths and swaps of given kinds leave as deadlines and swap times.
// No real time passes, so the figures are exact whatever the machine's load.
#include "platform/pacing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using swap_pacing::Pacing;

constexpr std::int64_t Period = swap_pacing::NsPerSecond / 60;
constexpr std::int64_t Overshoot = 150000;  // every sleep returns this late

// The test's clock and what the pacing did with it.
struct PacedRun {
  std::int64_t now = 60000 * Period;    // on a refresh, as blocking swaps see it
  std::vector<std::int64_t> sleptTo;    // deadlines handed to the sleep hook
  std::vector<std::int64_t> swapTimes;  // when each swap was made
  std::vector<std::int64_t> deadlines;  // nextNs after each pass
  bool blockingSwaps = false;           // swaps wait for the next multiple of Period
};
PacedRun* run = nullptr;

std::int64_t Now() {
  return run->now;
}
void SleepUntil(std::int64_t deadline) {
  run->sleptTo.push_back(deadline);
  run->now = std::max(run->now, deadline) + Overshoot;
}

Pacing MakePacing(bool sleeping) {
  Pacing p;
  p.periodNs = Period;
  p.sleeping = sleeping;
  p.sleepUntil = SleepUntil;
  p.now = Now;
  return p;
}

// One pass of `work` nanoseconds, then its paced swap.
void Pass(Pacing& p, std::int64_t work) {
  run->now += work;
  swap_pacing::SwapPaced(
      p, [] {},
      [] {
        run->swapTimes.push_back(run->now);
        if (run->blockingSwaps) run->now = (run->now / Period + 1) * Period;
      });
  run->deadlines.push_back(p.nextNs);
}

class Pacing60 : public ::testing::Test {
 protected:
  void SetUp() override { run = &state; }
  void TearDown() override { run = nullptr; }
  PacedRun state;
};

// Passes of any length up to two periods keep the deadlines on one grid: a
// pass that overran its deadline is shown late, and the next deadline is
// still one period after the one it missed, not one period after "now".
TEST_F(Pacing60, DeadlinesStayExactlyOnePeriodApartThroughSlowPasses) {
  struct Case {
    const char* name;
    std::int64_t work, slowWork;  // every fourth pass takes slowWork
  };
  const Case cases[] = {
      {"short passes", Period / 20, Period / 20},
      {"passes of most of a period", Period * 9 / 10, Period * 9 / 10},
      {"every fourth pass over its deadline", Period / 2, Period * 3 / 2},
      {"every fourth pass almost two periods", Period / 4, Period * 19 / 10},
  };
  for (const Case& c : cases) {
    state = PacedRun{};
    Pacing p = MakePacing(true);
    for (int pass = 0; pass < 120; ++pass) Pass(p, pass % 4 == 3 ? c.slowWork : c.work);
    for (std::size_t k = 1; k < state.deadlines.size(); ++k) {
      ASSERT_EQ(state.deadlines[k] - state.deadlines[k - 1], Period) << c.name << ", pass " << k;
    }
    // The first frame is shown at once, every other one at its deadline or,
    // when its pass overran it, as soon as the pass is done.
    EXPECT_EQ(state.swapTimes[0], state.deadlines[0]) << c.name;
    for (std::size_t k = 1; k < state.swapTimes.size(); ++k) {
      ASSERT_GE(state.swapTimes[k], state.deadlines[k]) << c.name << ", pass " << k;
    }
  }
}

// After a pass of several periods the missed frames are not made up: the
// deadlines start afresh from the late swap, and no two swaps come closer
// than a period.
TEST_F(Pacing60, NoBurstOfSwapsAfterAStall) {
  constexpr int StallPass = 10;
  Pacing p = MakePacing(true);
  for (int pass = 0; pass < 40; ++pass) Pass(p, pass == StallPass ? 5 * Period : Period / 2);
  for (std::size_t k = 1; k < state.swapTimes.size(); ++k) {
    EXPECT_GE(state.swapTimes[k] - state.swapTimes[k - 1], Period) << "swap " << k;
  }
  // Shown at once, late as it is, and the next deadline a period after it.
  EXPECT_EQ(state.deadlines[StallPass], state.swapTimes[StallPass]);
  for (std::size_t k = StallPass + 1; k < state.deadlines.size(); ++k) {
    ASSERT_EQ(state.deadlines[k] - state.deadlines[k - 1], Period) << "pass " << k;
  }
}

// A driver that took swap interval 1: while its swaps block until the
// refresh, the pacing never sleeps; one whose swaps return at once anyway
// has the pacing switch to sleeping within a few passes, and from then on
// swaps a period apart.
TEST_F(Pacing60, SleepingStartsOnlyWhereSwapsReturnAtOnce) {
  Pacing blocking = MakePacing(false);
  state.blockingSwaps = true;
  for (int pass = 0; pass < 100; ++pass) Pass(blocking, Period / 3);
  EXPECT_FALSE(blocking.sleeping);
  EXPECT_TRUE(state.sleptTo.empty());
  for (std::size_t k = 1; k < state.swapTimes.size(); ++k) {
    ASSERT_EQ(state.swapTimes[k] - state.swapTimes[k - 1], Period) << "swap " << k;
  }

  state = PacedRun{};
  Pacing instant = MakePacing(false);
  constexpr int Passes = 60;
  for (int pass = 0; pass < Passes; ++pass) Pass(instant, Period / 10);
  EXPECT_TRUE(instant.sleeping);
  const std::size_t switched = swap_pacing::ShortSwapsBeforePacing + 2;
  EXPECT_GE(state.sleptTo.size(), Passes - switched);
  for (std::size_t k = switched + 1; k < state.swapTimes.size(); ++k) {
    ASSERT_GE(state.swapTimes[k] - state.swapTimes[k - 1], Period) << "swap " << k;
  }
}

}  // namespace
