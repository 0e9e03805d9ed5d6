// The real backend: an SDL2 window with an OpenGL 3.3 core context, put
// together from window_sdl.cpp, renderer_gl.cpp and the present path open
// (present_path.cpp).
#include "platform/real/backend_real.h"

#include <exception>

namespace platform_internal {
namespace {

// Presents the X server refused one after the other; one that goes through
// starts the count again.
int refusalsInARow = 0;
constexpr int RefusalsBeforeWholePath = 3;

// The screen is the window's GL context with the renderer's pipeline and a
// present path in it.
bool OpenScreen(int width, int height) {
  if (!SdlCreateGlContext()) return false;
  refusalsInARow = 0;
  bool opened = false;
  try {
    opened = GlOpenScreen(width, height) && OpenPresentPath(width, height);
  } catch (const std::exception&) {
    ClosePresentPath();
    GlCloseScreen();
    SetError("out of memory for the screen");
  }
  if (!opened) SdlDestroyGlContext();
  return opened;
}

void CloseScreen() {
  ClosePresentPath();
  GlCloseScreen();
  SdlDestroyGlContext();
}

// The device gets the frame's quads from the batch at drawSteps.
void QuadQueued(const QuadVertex*, int, int, int) {}

// The present path chosen when the screen opened does the rest
// (present_path.cpp).
void DrawDamage(const QuadVertex* vertices, std::size_t quadCount, const FrameStep* steps,
                std::size_t stepCount, const Damage& damage) {
  OpenPath().drawDamage(vertices, quadCount, steps, stepCount, damage);
}
bool ReadScreen(std::uint8_t* rgba) {
  return OpenPath().readBack(rgba);
}
PresentPath Path() {
  return OpenPath().path;
}

// A request of a present that the X server refused while the window is
// still there (a lost display has ended the process by then) costs the frame
// nothing: it is presented whole by a swap instead, and the next present is
// whole too. A path refused again and again is given up for the whole one.
// Refusals of requests made between two presents are none of theirs.
void AfterPresent() {
  if (TakeXRefusals() == 0) {
    refusalsInARow = 0;
  } else {
    OpenPath().refused();
    TakeXRefusals();  // the swap's own, if any, are this one's
    if (++refusalsInARow >= RefusalsBeforeWholePath) DropToWholePath();
    PresentNextWhole();
  }
  // The window's size changed while this frame was drawn: the next one is
  // drawn at the new size.
  if (!GlDrawableFollowed()) PresentNextWhole();
}
std::uint64_t PresentPaced(const Damage& damage) {
  TakeXRefusals();
  const std::uint64_t pixels = OpenPath().present(damage);
  AfterPresent();
  return pixels;
}
void PresentNow() {
  TakeXRefusals();
  OpenPath().repaint();
  AfterPresent();
}
int Age() {
  return OpenPath().backBufferAge();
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
    .drawDamage = DrawDamage,
    .readScreen = ReadScreen,
    .quadQueued = QuadQueued,
    .presentPath = Path,
    .backBufferAge = Age,
    .presentPaced = PresentPaced,
    .waitPaced = SdlWaitPaced,
    .presentNow = PresentNow,
    .windowShown = SdlWindowShown,
    .tickCount = RealTickCount,
};

}  // namespace platform_internal
