// The window and its screen: the shared checks and state, and the present-skip
// decision, with the device work left to the running backend.
#include "platform/internal.h"

using namespace platform_internal;

int OpenMainWindow(int number, int x, int y, int width, int height, const char* title) {
  Services& s = ServicesRecord();
  if (!s.base) {
    SetError("the base services are not running");
    return 0;
  }
  if (number != 0) {
    SetError("only window 0 exists");
    return 0;
  }
  if (s.window) {
    SetError("window 0 is already open");
    return 0;
  }
  if (width <= 0 || height <= 0) {
    SetError("window size %d x %d is not valid", width, height);
    return 0;
  }
  if (!s.backend->openWindow(x, y, width, height, title ? title : "")) return 0;
  s.window = true;
  ClearMessages();
  return 1;
}

std::intptr_t MainWindowHandle(int number) {
  const Services& s = ServicesRecord();
  if (number != 0 || !s.window) return 0;
  return s.backend->windowHandle();
}

int OpenWindowScreen(std::intptr_t window, int x, int y, int width, int height) {
  Services& s = ServicesRecord();
  if (!s.window || window == 0 || window != MainWindowHandle(0)) {
    SetError("no such window");
    return 0;
  }
  if (s.screen) {
    SetError("the window's screen is already open");
    return 0;
  }
  // How large a screen can be is the device's to say (the backend's
  // openScreen), not a number of ours.
  if (width <= 0 || height <= 0 || x < 0 || y < 0) {
    SetError("screen %d x %d at (%d, %d) is not valid", width, height, x, y);
    return 0;
  }
  if (!s.backend->openScreen(width, height)) return 0;
  s.screen = true;
  s.screenX = x;
  s.screenY = y;
  s.screenWidth = width;
  s.screenHeight = height;
  s.frameDrawn = false;
  s.repaintPending = false;
  if (!ForgetShownFrame()) {
    s.backend->closeScreen();
    s.screen = false;
    return 0;
  }
  ResetBlending();
  return 1;
}

void ClearScreen(std::uint32_t colour) {
  if (!ServicesRecord().screen) return;
  RecordClear(colour);
}

namespace {

bool KeepsScreen() {
  return ServicesRecord().backend->presentPath() != PresentPath::Whole;
}

// What a partial present may rely on: the stack keeps the presented picture,
// one is on screen and still there, and nothing of this frame is drawn yet.
bool MayDrawDamageOnly() {
  const Services& s = ServicesRecord();
  const Batch& batch = PlatformRecord().quads.batch;
  return KeepsScreen() && batch.onScreen && !s.repaintPending && !s.frameDrawn && !batch.overflowed;
}

// Pixels of the damage's rectangles each quad can reach, for the figures:
// what the quads cost the rasteriser, bounded from above.
std::uint64_t QuadPixels(const Damage& damage) {
  const Services& s = ServicesRecord();
  const FrameRecord& frame = PlatformRecord().quads.batch.frame;
  std::uint64_t pixels = 0;
  for (std::size_t q = 0; q < frame.vertices.size() / 4; ++q) {
    ScreenRect bounds;
    if (!QuadPixelBounds(&frame.vertices[q * 4], s.screenWidth, s.screenHeight, bounds)) {
      bounds = {0, 0, s.screenWidth, s.screenHeight};
    }
    for (int i = 0; i < damage.count; ++i) pixels += OverlapArea(bounds, damage.rects[i]);
  }
  return pixels;
}

}  // namespace

// A frame equal to the one on screen costs no drawing and no swap, but still
// waits for its refresh deadline, so that the loop keeps its pace. Where the
// stack keeps the presented picture, a changed frame is drawn and presented
// only where it differs from it (platform/damage.h).
int PresentFrame() {
  Services& s = ServicesRecord();
  if (!s.screen) {
    SetError("no screen is open");
    return 0;
  }
  if (!s.backend->windowShown()) {
    // Nobody sees it: no device work, the pace kept all the same. What the
    // window shows is out of date by the time it is back, so the first
    // present then draws and shows the whole frame.
    s.backend->waitPaced();
    FrameWasSkipped();
    s.repaintPending = true;
    ++PlatformRecord().stats.unseenPresents;
    return 1;
  }
  Batch& batch = PlatformRecord().quads.batch;
  if (!s.repaintPending && FrameIsOnScreen()) {
    // A kept picture must hold all of it again, not the part drawn early.
    if (s.frameDrawn && KeepsScreen()) FlushQuadBatch();
    s.backend->waitPaced();
    FrameWasSkipped();
    return 1;
  }
  Damage damage;
  if (MayDrawDamageOnly()) {
    damage = FrameDamage(batch.shown, batch.frame, s.screenWidth, s.screenHeight);
  } else {
    DamageWholeScreen(damage, s.screenWidth, s.screenHeight);
  }
  PresentFigures& stats = PlatformRecord().stats;
  stats.quadPixels += QuadPixels(damage);
  for (int i = 0; i < damage.count; ++i) stats.pixelsRedrawn += Area(damage.rects[i]);
  if (damage.whole) {
    FlushQuadBatch();
  } else {
    DrawFrameDamage(damage);
    ++stats.partialPresents;
  }
  stats.pixelsPresented += s.backend->presentPaced(damage);
  batch.lastDamage = damage;
  FrameWasShown();
  s.repaintPending = false;
  ++s.presents;
  return 1;
}

namespace platform_internal {

// Where the stack keeps the presented picture it is only shown again;
// otherwise the presented frame is drawn again first.
void RepaintWindow() {
  Services& s = ServicesRecord();
  if (!s.screen) return;
  // Drawing the old frame now would spoil the one under way in the back
  // buffer; one that is out of date (the window was out of sight) must not
  // be the first thing shown; and nobody would see it out of sight.
  if (s.repaintPending || s.frameDrawn || !s.backend->windowShown() ||
      (!KeepsScreen() && !RedrawShownFrame())) {
    s.repaintPending = true;
    return;
  }
  s.backend->presentNow();
}

}  // namespace platform_internal
