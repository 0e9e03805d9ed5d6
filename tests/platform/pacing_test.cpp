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

// A compositor repainting every `repaint` ns, which sends the frame event
// of a swap at its first repaint after it, or none at all.
struct Compositor {
  std::int64_t repaint = 0;  // 0: sends no frame events
  std::int64_t lastSwap = -1;
  bool eventSent = true;  // for the last swap
};
Compositor* compositor = nullptr;

bool SleepUntilFrameEvent(std::int64_t deadline) {
  Compositor& c = *compositor;
  if (c.repaint > 0 && !c.eventSent) {
    const std::int64_t event = (c.lastSwap / c.repaint + 1) * c.repaint;
    if (event <= deadline) {
      run->now = std::max(run->now, event);
      c.eventSent = true;
      return true;
    }
  }
  run->now = std::max(run->now, deadline) + Overshoot;
  return false;
}

class FramePacing : public Pacing60 {
 protected:
  void SetUp() override {
    Pacing60::SetUp();
    compositor = &shell;
  }
  void TearDown() override {
    compositor = nullptr;
    Pacing60::TearDown();
  }
  Pacing MakeFramePacing() {
    Pacing p = MakePacing(true);
    p.sleepUntilFrameEvent = SleepUntilFrameEvent;
    return p;
  }
  // One pass of `work` ns, then its swap, or with `skip` a wait without one.
  void FramePass(Pacing& p, std::int64_t work, bool skip = false) {
    run->now += work;
    if (skip) {
      swap_pacing::WaitWithoutSwap(p);
    } else {
      swap_pacing::SwapPaced(
          p, [] {},
          [] {
            run->swapTimes.push_back(run->now);
            compositor->lastSwap = run->now;
            compositor->eventSent = false;
          });
    }
    run->deadlines.push_back(p.nextNs);
  }
  Compositor shell;
};

// Each swap waits for the frame event of the one before, so the swaps land
// on the compositor's repaints, whatever the display mode's rate says.
TEST_F(FramePacing, SwapsFollowTheCompositorsRepaints) {
  for (const std::int64_t repaint : {swap_pacing::NsPerSecond / 62, swap_pacing::NsPerSecond / 144,
                                     swap_pacing::NsPerSecond / 50}) {
    state = PacedRun{};
    shell = Compositor{repaint};
    Pacing p = MakeFramePacing();
    for (int pass = 0; pass < 120; ++pass) FramePass(p, repaint / 4);
    for (std::size_t k = 2; k < state.swapTimes.size(); ++k) {
      ASSERT_EQ(state.swapTimes[k] % repaint, 0) << repaint << ", swap " << k;
      ASSERT_EQ(state.swapTimes[k] - state.swapTimes[k - 1], repaint) << repaint << ", swap " << k;
    }
  }
}

// A compositor that sends no frame event (it shows the window nowhere): the
// swaps fall back to FrameEventPeriods periods apart, on one grid however
// late each sleep returns, and passes without a
// swap, which ask for no event, to the deadlines one period apart.
TEST_F(FramePacing, WithoutFrameEventsTheDeadlinesPace) {
  Pacing p = MakeFramePacing();
  for (int pass = 0; pass < 30; ++pass) FramePass(p, Period / 10);
  for (std::size_t k = 2; k < state.swapTimes.size(); ++k) {
    ASSERT_EQ(state.swapTimes[k] - state.swapTimes[k - 1], swap_pacing::FrameEventPeriods * Period)
        << "swap " << k;
  }
  state.deadlines.clear();
  for (int pass = 0; pass < 30; ++pass) FramePass(p, Period / 10, true);
  for (std::size_t k = 2; k < state.deadlines.size(); ++k) {
    ASSERT_EQ(state.deadlines[k] - state.deadlines[k - 1], Period) << "pass " << k;
  }
}

// A pass without a swap ends at the event of the swap before it, or at the
// next deadline when there was none; a swap after it then keeps the
// deadline, so that no two passes run within one period.
TEST_F(FramePacing, APassWithoutASwapWaitsForTheEventOrTheDeadline) {
  shell = Compositor{swap_pacing::NsPerSecond / 62};
  Pacing p = MakeFramePacing();
  FramePass(p, Period / 10);
  FramePass(p, Period / 10);
  const std::int64_t lastSwap = state.swapTimes.back();
  FramePass(p, Period / 10, true);
  EXPECT_EQ(state.deadlines.back(), (lastSwap / shell.repaint + 1) * shell.repaint)
      << "the skipped pass ends at the frame event";
  FramePass(p, Period / 10, true);
  EXPECT_EQ(state.deadlines.back() - state.deadlines[state.deadlines.size() - 2], Period)
      << "the next, with no event asked, at the deadline";
  const std::int64_t deadline = state.deadlines.back();
  FramePass(p, Period / 10);
  EXPECT_EQ(state.swapTimes.back(), deadline + Period + Overshoot)
      << "the swap after it at the deadline, not at once";
}

}  // namespace
