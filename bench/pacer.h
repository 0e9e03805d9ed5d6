// The program's pacing, for the reference windows it is measured against:
// where the swap does not wait for the retrace (Xvfb, llvmpipe) the loop
// waits for the next refresh tick itself, with absolute deadlines so that
// sleep overshoot does not add up, and a fresh start after a stall instead of
// a burst of catch-up frames. A driver that accepts swap interval 1 may still
// return from swaps at once; a run of swaps shorter than half a period
// switches to sleeping as well.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <ctime>

namespace bench {

inline std::int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

inline void SleepUntil(std::int64_t deadlineNs) {
  timespec when{};
  when.tv_sec = static_cast<time_t>(deadlineNs / 1000000000);
  when.tv_nsec = static_cast<long>(deadlineNs % 1000000000);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) != 0) {
  }
}

constexpr int ShortSwapsBeforePacing = 8;

struct Pacer {
  bool selfPaced = false;
  std::int64_t periodNs = 0;
  std::int64_t nextNs = 0;
  std::int64_t lastSwapNs = 0;
  int shortSwaps = 0;
};

// Paced like the program: the frame is rasterised before the wait and the
// swap lands on the deadline; the first frame is shown at once.
inline void WaitForDeadline(Pacer& pacer) {
  if (!pacer.selfPaced) return;
  glFinish();
  const std::int64_t now = MonotonicNs();
  pacer.nextNs = pacer.nextNs == 0 ? now : pacer.nextNs + pacer.periodNs;
  if (now - pacer.nextNs > pacer.periodNs) {
    pacer.nextNs = now;
  } else if (pacer.nextNs > now) {
    SleepUntil(pacer.nextNs);
  }
}

// Notices a driver whose swaps return at once and switches to sleeping.
inline void NoteSwap(Pacer& pacer) {
  if (pacer.selfPaced) return;
  const std::int64_t now = MonotonicNs();
  bool isShort = pacer.lastSwapNs != 0 && now - pacer.lastSwapNs < pacer.periodNs / 2;
  pacer.shortSwaps = isShort ? pacer.shortSwaps + 1 : 0;
  pacer.lastSwapNs = now;
  if (pacer.shortSwaps >= ShortSwapsBeforePacing) pacer.selfPaced = true;
}

}  // namespace bench
