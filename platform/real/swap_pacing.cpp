// The paced buffer swap (the pacing itself: platform/pacing.h) and the
// unpaced one of a repaint.
#include "platform/real/sdl.h"

namespace platform_internal {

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

void SdlSwapPaced() {
  if (sdl.window == nullptr) return;
  swap_pacing::SwapPaced(sdl.pacing, GlFinish, [] { SDL_GL_SwapWindow(sdl.window); });
}

void SdlWaitPaced() {
  if (sdl.window == nullptr) return;
  swap_pacing::WaitWithoutSwap(sdl.pacing);
}

}  // namespace platform_internal
