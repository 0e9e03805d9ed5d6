// The real backend: an SDL2 window with an OpenGL 3.3 core context, put
// together from window_sdl.cpp and renderer_gl.cpp.
#include "platform/real/backend_real.h"

#include <exception>

namespace platform_internal {
namespace {

// The screen is the window's GL context with the renderer's pipeline in it.
bool OpenScreen(int width, int height) {
  if (!SdlCreateGlContext()) return false;
  bool opened = false;
  try {
    opened = GlOpenScreen(width, height);
  } catch (const std::exception&) {
    GlCloseScreen();
    SetError("out of memory for the screen");
  }
  if (!opened) SdlDestroyGlContext();
  return opened;
}

void CloseScreen() {
  GlCloseScreen();
  SdlDestroyGlContext();
}

// The device gets the frame's quads from the batch at drawSteps.
void QuadQueued(const QuadVertex*, int, int, int) {}

// The copy path never swaps: the back buffer keeps the screen, and copies
// do not wait for the refresh, so it keeps its own deadlines.
std::uint64_t PresentPaced(const Damage& damage) {
  switch (GlPresentPath()) {
    case PresentPath::Copy:
      GlFinish();
      SdlWaitPaced();
      return CopyToWindow(damage);
    case PresentPath::Picture:
      GlShowPicture();
      break;
    case PresentPath::Whole:
      break;
  }
  SdlSwapPaced();
  int width = 0, height = 0;
  SdlDrawableSize(width, height);
  return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
}

void PresentNow() {
  Damage whole;
  switch (GlPresentPath()) {
    case PresentPath::Copy:
      DamageWholeScreen(whole, ServicesRecord().screenWidth, ServicesRecord().screenHeight);
      CopyToWindow(whole);
      return;
    case PresentPath::Picture:
      GlShowPicture();
      break;
    case PresentPath::Whole:
      break;
  }
  SdlSwapNow();
}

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
    .drawDamage = GlDrawDamage,
    .readScreen = GlReadScreen,
    .quadQueued = QuadQueued,
    .presentPath = GlPresentPath,
    .presentPaced = PresentPaced,
    .waitPaced = SdlWaitPaced,
    .presentNow = PresentNow,
    .windowShown = SdlWindowShown,
    .tickCount = RealTickCount,
};

}  // namespace platform_internal
