// The paced buffer swap: one swap per refresh deadline, kept by the swap
// where it blocks and by sleeping to absolute deadlines where it does not.
#include <time.h>

#include <cerrno>

#include "platform/real/sdl.h"

namespace platform_internal {
namespace {

std::int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * NsPerSecond + now.tv_nsec;
}

void SleepUntilNs(std::int64_t deadline) {
  timespec until{};
  until.tv_sec = static_cast<time_t>(deadline / NsPerSecond);
  until.tv_nsec = static_cast<long>(deadline % NsPerSecond);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

// Swaps that return at once (Xvfb, llvmpipe, a driver ignoring the swap
// interval) would let the loop spin; this many short intervals in a row
// switch to sleeping until the next refresh deadline.
constexpr int ShortSwapsBeforePacing = 8;

}  // namespace

Pacing StartPacing(SDL_Window* window) {
  Pacing pacing;
  SDL_DisplayMode mode{};
  int display = SDL_GetWindowDisplayIndex(window);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
    pacing.periodNs = NsPerSecond / mode.refresh_rate;
  }
  pacing.sleeping = SDL_GL_SetSwapInterval(1) != 0;
  return pacing;
}

void SdlSwapNow() {
  if (sdl.window != nullptr) SDL_GL_SwapWindow(sdl.window);
}

namespace {

// Sleeps until the deadline after the last one; far behind after a stall it
// starts afresh rather than rush the missed frames.
void SleepToNextDeadline(Pacing& p) {
  const std::int64_t now = NowNs();
  // The first frame is shown at once; the deadlines run from it.
  p.nextNs = p.nextNs == 0 ? now : p.nextNs + p.periodNs;
  if (now - p.nextNs > p.periodNs) {
    p.nextNs = now;
  } else if (p.nextNs > now) {
    SleepUntilNs(p.nextNs);
  }
}

}  // namespace

void SdlSwapPaced() {
  if (sdl.window == nullptr) return;
  Pacing& p = sdl.pacing;
  // After a pass without a swap, a swap that blocks until the refresh may
  // return at once (Wayland's throttle waits on the previous frame, long
  // shown), so this pass keeps the deadline itself.
  const bool ownDeadline = p.sleeping || p.waited;
  if (ownDeadline) {
    // Rasterise the frame before the wait, not inside the swap after it, so
    // the swap itself lands on the deadline and the interval stays even.
    GlFinish();
    SleepToNextDeadline(p);
  }
  SDL_GL_SwapWindow(sdl.window);
  const std::int64_t now = NowNs();
  if (!p.sleeping) {
    // Swaps said to block are paced by them: their return is the deadline
    // that the next pass without a swap counts from.
    if (!p.waited) {
      bool isShort = p.lastSwapNs != 0 && now - p.lastSwapNs < p.periodNs / 2;
      p.shortSwaps = isShort ? p.shortSwaps + 1 : 0;
      if (p.shortSwaps >= ShortSwapsBeforePacing) p.sleeping = true;
    }
    if (!ownDeadline) p.nextNs = now;
  }
  p.lastSwapNs = now;
  p.waited = false;
}

void SdlWaitPaced() {
  if (sdl.window == nullptr) return;
  Pacing& p = sdl.pacing;
  SleepToNextDeadline(p);
  p.waited = true;
}

}  // namespace platform_internal
