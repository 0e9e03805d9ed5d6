// The swap pacing of the real backend (platform/real/swap_pacing.cpp), and
// of the reference windows in bench/ that are measured against it: one
// frame per refresh deadline. Where swaps block until the refresh they keep
// the deadlines; where they return at once (Xvfb, llvmpipe, a driver ignoring
// the swap interval) the loop sleeps to absolute deadlines itself, so that
// sleep overshoot does not add up, and starts afresh after a stall instead of
// rushing the missed frames. Plain C++ on the monotonic clock, so that both
// include it; the caller makes the swap.
//
// A pass swaps through SwapPaced, or, when its frame is on screen already,
// waits through WaitWithoutSwap.
//
// Frame events (Wayland): a compositor sends each surface a frame event when
// it is a good time to draw the next frame, in step with its own repaints.
// Given a way to wait for it (sleepUntilFrameEvent), the pass after a swap
// ends at the frame event asked with that swap instead of a deadline, and
// the deadlines stay as the fallback: for a pass after one without a swap
// (nothing was asked), and for an event that does not come.
#pragma once

#include <time.h>

#include <cerrno>
#include <cstdint>

namespace swap_pacing {

inline constexpr std::int64_t NsPerSecond = 1000000000;

// Swaps returning at once this many times in a row switch to sleeping.
inline constexpr int ShortSwapsBeforePacing = 8;

// Periods after the last pass's end that a frame event is waited for. A
// compositor that repaints at the display's rate sends it about one period
// after the swap that asked for it; a fallback at one period would race it
// and put every other frame out of step.
inline constexpr int FrameEventPeriods = 2;

struct Pacing {
  bool sleeping = false;  // pace with absolute deadlines
  std::int64_t periodNs = NsPerSecond / 60;
  std::int64_t nextNs = 0;  // the next deadline, 0 before the first paced swap
  std::int64_t lastSwapNs = 0;
  int shortSwaps = 0;
  bool waited = false;  // the last pass waited without swapping
  // How the sleep to a deadline is spent, null for SleepUntilNs: a caller
  // that must go on serving a connection meanwhile gives its own, which
  // returns at the deadline or later.
  void (*sleepUntil)(std::int64_t deadline) = nullptr;
  // The monotonic clock, null for NowNs (a test stands in its own).
  std::int64_t (*now)() = nullptr;
  // Frame-event pacing, null for none: returns once a frame event has come
  // since the last swap (at once when it has already: true) or at
  // `deadline` (false), serving the connection meanwhile.
  bool (*sleepUntilFrameEvent)(std::int64_t deadline) = nullptr;
  bool eventAwaited = false;  // a swap asked for a frame event the next pass waits for
};

inline std::int64_t NowNs() {  // the monotonic clock
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * NsPerSecond + now.tv_nsec;
}

inline std::int64_t NowOf(const Pacing& p) {  // p's clock
  return p.now != nullptr ? p.now() : NowNs();
}

// Returns at the monotonic time `deadline` or later. Only a signal is
// slept through again: any other failure returns at once rather than spin.
inline void SleepUntilNs(std::int64_t deadline) {
  timespec until{};
  until.tv_sec = static_cast<time_t>(deadline / NsPerSecond);
  until.tv_nsec = static_cast<long>(deadline % NsPerSecond);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

// Whether this pass keeps the deadline itself: when sleeping, and after a
// pass without a swap, since a swap that blocks until the refresh may then
// return at once (Wayland's throttle waits on the previous frame, long shown).
inline bool OwnsDeadline(const Pacing& p) {
  return p.sleeping || p.waited;
}

// Sleeps until the deadline after the last one, which it leaves in nextNs;
// the first frame is shown at once, and far behind after a stall the
// deadlines run afresh from now.
inline void SleepToNextDeadline(Pacing& p) {
  const std::int64_t now = NowOf(p);
  p.nextNs = p.nextNs == 0 ? now : p.nextNs + p.periodNs;
  if (now - p.nextNs > p.periodNs) {
    p.nextNs = now;
  } else if (p.nextNs > now) {
    if (p.sleepUntil != nullptr) {
      p.sleepUntil(p.nextNs);
    } else {
      SleepUntilNs(p.nextNs);
    }
  }
}

// After a swap (`owned`: OwnsDeadline before it): switches to sleeping after
// ShortSwapsBeforePacing short swaps in a row; a swap that blocked is the
// deadline the next pass counts from.
inline void NoteSwap(Pacing& p, bool owned) {
  const std::int64_t now = NowOf(p);
  if (!p.sleeping) {
    if (!p.waited) {
      bool isShort = p.lastSwapNs != 0 && now - p.lastSwapNs < p.periodNs / 2;
      p.shortSwaps = isShort ? p.shortSwaps + 1 : 0;
      if (p.shortSwaps >= ShortSwapsBeforePacing) p.sleeping = true;
    }
    if (!owned) p.nextNs = now;
  }
  p.lastSwapNs = now;
  p.waited = false;
}

// Frame-event pacing's end of a pass: at the frame event asked with the
// last swap, or FrameEventPeriods after the last pass's end when none comes
// (its lateness is the compositor's out-of-sight sign, not ours to wait
// out); after a pass without a swap, at the next deadline. The deadlines
// count from the last frame event, so that the fallback keeps its phase.
inline void AwaitFrame(Pacing& p) {
  if (p.nextNs == 0 || !p.eventAwaited) {
    SleepToNextDeadline(p);
    return;
  }
  p.eventAwaited = false;
  const std::int64_t fallback = p.nextNs + FrameEventPeriods * p.periodNs;
  const bool came = p.sleepUntilFrameEvent(fallback);
  const std::int64_t now = NowOf(p);
  p.nextNs = came || now - fallback > p.periodNs ? now : fallback;
}

// A pass without a swap: sleeps to the next deadline (by frame events: to
// the event of the last swap), and the next swap then keeps its deadline
// itself.
inline void WaitWithoutSwap(Pacing& p) {
  if (p.sleepUntilFrameEvent != nullptr) {
    AwaitFrame(p);
    return;
  }
  SleepToNextDeadline(p);
  p.waited = true;
}

// One paced swap: `finish` rasterises what was drawn (before any sleep, not
// inside the swap after it, so that the swap itself lands on the deadline and
// the interval stays even), `swap` shows it.
template <typename Finish, typename Swap>
void SwapPaced(Pacing& p, Finish finish, Swap swap) {
  if (p.sleepUntilFrameEvent != nullptr) {
    finish();
    AwaitFrame(p);
    swap();
    p.eventAwaited = true;
    p.lastSwapNs = NowOf(p);
    return;
  }
  const bool owned = OwnsDeadline(p);
  if (owned) {
    finish();
    SleepToNextDeadline(p);
  }
  swap();
  NoteSwap(p, owned);
}

}  // namespace swap_pacing
