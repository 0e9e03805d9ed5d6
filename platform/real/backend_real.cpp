// The real backend: an SDL2 window with an OpenGL 3.3 core context, put
// together from window_sdl.cpp and renderer_gl.cpp.
#include "platform/real/backend_real.h"

namespace platform_internal {
namespace {

// The screen is the window's GL context with the renderer's pipeline in it.
bool OpenScreen(int width, int height) {
  if (!SdlCreateGlContext()) return false;
  if (!GlOpenScreen(width, height)) {
    SdlDestroyGlContext();
    return false;
  }
  return true;
}

void CloseScreen() {
  GlCloseScreen();
  SdlDestroyGlContext();
}

// The device gets the frame's quads from the batch at drawSteps.
void QuadQueued(const QuadVertex*, int, int, int) {}

Tick RealTickCount() {
  return MonotonicTick();
}

}  // namespace

const Backend RealBackend = {
    .start = SdlInitBase,
    .stop = SdlQuitBase,
    .openWindow = SdlOpenWindow,
    .closeWindow = SdlCloseWindow,
    .windowHandle = SdlWindowHandle,
    .pumpEvents = SdlPumpEvents,
    .setRelativeMouse = SdlSetRelativeMouse,
    .openScreen = OpenScreen,
    .closeScreen = CloseScreen,
    .uploadTexture = GlUploadTexture,
    .deleteTexture = GlDeleteTexture,
    .drawSteps = GlDrawSteps,
    .readScreen = GlReadScreen,
    .quadQueued = QuadQueued,
    .swapPaced = SdlSwapPaced,
    .waitPaced = SdlWaitPaced,
    .swapNow = SdlSwapNow,
    .tickCount = RealTickCount,
};

}  // namespace platform_internal
