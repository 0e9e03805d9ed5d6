// The reference windows' pacing (window_pacing.h).
#include "bench/window_pacing.h"

#include <SDL2/SDL_syswm.h>
#include <epoxy/gl.h>

#include "platform/wayland_frames.h"

namespace {

// Kept at file scope because the two sleep callbacks receive only a deadline; this one record
// therefore serves one watched window at a time.
wayland_frames::FrameEvents frames;  // of the window's surface, on Wayland

bool SleepUntilFrameEvent(std::int64_t deadline) {
  wayland_frames::DispatchArrived(frames);
  wayland_frames::Serve(frames, deadline, true);
  return frames.cameSinceSwap;
}

void SleepServing(std::int64_t deadline) {
  wayland_frames::Serve(frames, deadline, false);
}

}  // namespace

swap_pacing::Pacing StartWindowPacing(SDL_Window* window) {
  swap_pacing::Pacing pacing;
  SDL_DisplayMode mode{};
  int refresh = 60;
  if (SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate > 0) {
    refresh = mode.refresh_rate;
  }
  // The check above keeps the divisor positive; at 60 Hz the whole-number division gives 16666666
  // ns.
  pacing.periodNs = swap_pacing::NsPerSecond / refresh;
  SDL_SysWMinfo info;
  // SDL fills the info only if the caller has set its version first.
  SDL_VERSION(&info.version);
  // The subsystem is tested before the wl handles are read, since they share a union with other
  // drivers' handles.
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_WAYLAND &&
      wayland_frames::Watch(frames, info.info.wl.display, info.info.wl.surface)) {
    SDL_GL_SetSwapInterval(0);
    pacing.sleeping = true;
    pacing.sleepUntil = SleepServing;
    pacing.sleepUntilFrameEvent = SleepUntilFrameEvent;
  } else {
    // A nonzero result means the interval was refused, so swaps won't block and deadlines must
    // pace them.
    pacing.sleeping = SDL_GL_SetSwapInterval(1) != 0;
  }
  return pacing;
}

void SwapWindowPaced(swap_pacing::Pacing& pacing, SDL_Window* window) {
  swap_pacing::SwapPaced(
      pacing, [] { glFinish(); },
      [window] {
        // Asked before the swap, because a Wayland frame request takes effect with the surface's
        // next commit, which the swap makes.
        wayland_frames::AskWithSwap(frames);
        SDL_GL_SwapWindow(window);
      });
}

void StopWindowPacing() {
  wayland_frames::Unwatch(frames);
}
