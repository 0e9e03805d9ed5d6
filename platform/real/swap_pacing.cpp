// The paced buffer swap (the pacing itself: platform/pacing.h) and the
// unpaced one of a repaint.
#include "platform/real/sdl.h"

namespace platform_internal {

Pacing StartPacing(SDL_Window* window, FramePacing by) {
  Pacing pacing;
  SDL_DisplayMode mode{};
  int display = SDL_GetWindowDisplayIndex(window);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
    pacing.periodNs = NsPerSecond / mode.refresh_rate;
  }
  if (by == FramePacing::Retrace && !WatchingWayland()) {
    pacing.sleeping = SDL_GL_SetSwapInterval(1) != 0;
    return pacing;
  }
  // SDL's own wait for the compositor's frame event, behind swap interval
  // 1, can spin for ever on a dead connection, and waits out its cap of
  // about 166 ms on every swap of a window the compositor does not show:
  // swaps return at once here, and our own wait for the frame event paces
  // them (wayland_connection.cpp), the deadlines where none comes.
  SDL_GL_SetSwapInterval(0);
  pacing.sleeping = true;
  if (WatchingWayland()) {
    pacing.sleepUntil = SleepServingWayland;
    if (by == FramePacing::FrameEvents && WatchingFrameEvents()) {
      pacing.sleepUntilFrameEvent = SleepUntilFrameEvent;
    }
  }
  return pacing;
}

void SdlSwapNow() {
  if (sdl.window == nullptr) return;
  BeforeSwap();
  SDL_GL_SwapWindow(sdl.window);
}

void SdlSwapPaced() {
  if (sdl.window == nullptr) return;
  swap_pacing::SwapPaced(sdl.pacing, GlFinish, [] {
    BeforeSwap();
    SDL_GL_SwapWindow(sdl.window);
  });
}

void SdlWaitPaced() {
  if (sdl.window == nullptr) return;
  swap_pacing::WaitWithoutSwap(sdl.pacing);
}

}  // namespace platform_internal
