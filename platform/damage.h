// Damage: the screen rectangles in which a frame's picture can differ from
// the picture on screen, found by comparing the two frames' records step by
// step. A stack that keeps the presented picture (platform/backend.h,
// presentPath) then redraws and presents only these rectangles. Nothing
// outside platform/ includes this.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/frame_record.h"
#include "platform/platform.h"

namespace platform_internal {

// Screen pixels, origin top-left, y down; empty when width or height is 0.
struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// Past this many rectangles the damage becomes their bounding rectangle: a
// few scissored passes cost less than one whole redraw, many do not.
inline constexpr int MaxDamageRects = 6;

// Disjoint enough rectangles inside the screen. `whole`: the whole screen
// changed (then `rects` holds that one rectangle); count 0 and not whole:
// nothing changed.
struct Damage {
  bool whole = false;
  int count = 0;
  ScreenRect rects[MaxDamageRects];
};

// Leaves `damage` covering the whole width x height screen.
void DamageWholeScreen(Damage& damage, int width, int height);

// Adds `rect` (clipped to the screen first): overlapping rectangles, and
// rectangles whose bounding rectangle costs no more than both, become one;
// past MaxDamageRects all become their bounding rectangle; a rectangle
// covering the screen makes the damage whole. Never allocates.
void AddDamage(Damage& damage, ScreenRect rect, int width, int height);

// The damage of the last presents, for a back buffer that holds an older
// frame than the one on screen (the swap path, by the buffer's age): the
// buffer `age` swaps old holds the frame presented `age` - 1 presents before
// the one on screen, so bringing it to the next frame takes the next
// frame's damage and that of the age - 1 presents since. Kept from the
// screen's opening; MaxTrackedAge presents back at most (triple buffering
// reports 3).
inline constexpr int MaxTrackedAge = 4;
struct DamageHistory {
  // recent[0]: of the last present, which made the frame on screen.
  Damage recent[MaxTrackedAge - 1];
  int count = 0;  // entries of `recent` that hold a present's damage
};

// A swap presented a frame that differs from the one swapped before it by
// `damage` (whole where that is not known, none for a repaint of the frame
// on screen): it becomes recent[0].
void NoteSwapDamage(DamageHistory& history, const Damage& damage);

// What to redraw into a back buffer `age` swaps old for a frame that differs
// from the one on screen by `next`: `next` with the damage of the last
// age - 1 presents; the whole screen for age 0 (contents undefined), an age
// past MaxTrackedAge, or one reaching back before the history starts.
Damage DamageSinceAge(const DamageHistory& history, const Damage& next, int age, int width,
                      int height);

// The pixels a quad's triangles can reach, widened by one pixel on every side
// for the rasteriser's snapping, clipped to the screen (possibly empty).
// False when no such bound exists: a vertex not finite, behind the eye
// (rhw <= 0), where clipping can reach pixels outside the corners' hull, or
// so near the eye or so far out (w = 1 / rhw below 2^-100 or above 2^100,
// or a clip coordinate beyond 2^100) that the device does not draw it where
// x and y say.
bool QuadPixelBounds(const QuadVertex* vertices, int width, int height, ScreenRect& bounds);

// The damage between `shown` (the frame on screen) and `next`: the old and
// the new place of every quad added, removed, moved or otherwise changed
// (vertices, texture, texture contents, blend pair), quads compared by their
// place in draw order. Whole when the clears differ, either frame lacks a
// leading clear, or a changed quad has no bound.
Damage FrameDamage(const FrameRecord& shown, const FrameRecord& next, int width, int height);

// The pixels of `r`, and the pixels `a` and `b` share (0 when none).
inline std::int64_t Area(const ScreenRect& r) {
  return std::int64_t{r.width} * r.height;
}
inline std::int64_t OverlapArea(const ScreenRect& a, const ScreenRect& b) {
  const int w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const int h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  return w > 0 && h > 0 ? std::int64_t{w} * h : 0;
}

// True when two rectangles share a pixel.
inline bool Touches(const ScreenRect& a, const ScreenRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

}  // namespace platform_internal
