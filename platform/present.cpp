// Deciding a present: whether the frame is on screen already, whether a
// present may draw and show only the damage or must draw the whole, the
// present figures, and the repaint after an expose. The device work is the
// running backend's (its present path, platform/backend.h).
#include "platform/internal.h"

using namespace platform_internal;

namespace {

// Where frames are drawn holds the frame on screen (copy, picture), so that
// it can be shown again as it is.
bool KeepsScreen() {
  const PresentPath path = ServicesRecord().backend->presentPath();
  return path == PresentPath::Copy || path == PresentPath::Picture;
}

// What a partial present may rely on: what frames are drawn into holds a
// presented frame (`age`: Backend::backBufferAge), one is on screen and
// still there, and nothing of this frame is drawn yet.
bool MayDrawDamageOnly(int age) {
  const Services& s = ServicesRecord();
  const Batch& batch = PlatformRecord().quads.batch;
  return age > 0 && batch.onScreen && !s.repaintPending && !s.frameDrawn && !batch.overflowed;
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
    // A kept picture must hold all of it again, not the part drawn early;
    // so must the swap path's back buffer, which then holds the frame on
    // screen, newer than its age says: the damage since that age covers it.
    if (s.frameDrawn && s.backend->presentPath() != PresentPath::Whole) FlushQuadBatch();
    s.backend->waitPaced();
    FrameWasSkipped();
    return 1;
  }
  // How the frame differs from the one presented last, where that is known
  // and asked for: what a partial present draws, and on the swap path what
  // a buffer older than the frame on screen catches up on later, however
  // much of this frame is drawn now.
  const int age = s.backend->backBufferAge();
  const bool partial = MayDrawDamageOnly(age);
  Damage change;
  if ((partial || s.backend->presentPath() == PresentPath::Swap) && batch.onScreen &&
      !batch.overflowed) {
    change = FrameDamage(batch.shown, batch.frame, s.screenWidth, s.screenHeight);
  } else {
    DamageWholeScreen(change, s.screenWidth, s.screenHeight);
  }
  DamageHistory& swapped = PlatformRecord().quads.swapped;
  Damage damage = change;
  if (partial) {
    damage = DamageSinceAge(swapped, change, age, s.screenWidth, s.screenHeight);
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
  // Cleared first: the present itself may find that the next must be whole.
  s.repaintPending = false;
  stats.pixelsPresented += s.backend->presentPaced(damage);
  stats.lastDamage = damage;
  NoteSwapDamage(swapped, change);
  FrameWasShown();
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
  // The frame on screen again: no change for an older back buffer to catch up on.
  NoteSwapDamage(PlatformRecord().quads.swapped, Damage{});
}

void PresentNextWhole() {
  ServicesRecord().repaintPending = true;
}

}  // namespace platform_internal
