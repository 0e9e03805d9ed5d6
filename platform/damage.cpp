// Damage between two frame records, kept in a fixed array: it runs in every
// presented frame and allocates nothing.
//
// Why it is exact: a pixel's colour is the frame's clear followed by the
// quads covering it, blended in draw order. The two frames' quads are
// matched in order, each to an identical one (vertices, texture contents,
// blend pair), and every quad left unmatched in either frame adds its
// bounds. A pixel outside them all lies under matched quads only, the same
// ones in the same order over the same clear, so it keeps its colour.
#include "platform/damage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/internal.h"

namespace platform_internal {
namespace {

ScreenRect Union(const ScreenRect& a, const ScreenRect& b) {
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.width, b.x + b.width);
  const int y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

bool WorthMerging(const ScreenRect& a, const ScreenRect& b) {
  return Touches(a, b) || Area(Union(a, b)) <= Area(a) + Area(b);
}

ScreenRect Clip(ScreenRect r, int width, int height) {
  const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  const int x1 = std::min(r.x + r.width, width), y1 = std::min(r.y + r.height, height);
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

// A float screen coordinate as an integer column or row, kept well inside
// int whatever its size (the caller has checked it is finite).
int ClampedFloor(float v, int limit) {
  return static_cast<int>(std::clamp(std::floor(v), -2.0f, static_cast<float>(limit) + 2.0f));
}
int ClampedCeil(float v, int limit) {
  return static_cast<int>(std::clamp(std::ceil(v), -2.0f, static_cast<float>(limit) + 2.0f));
}

bool SameStepKind(const FrameStep& a, const FrameStep& b) {
  return a.sprite == b.sprite && a.texture == b.texture && a.generation == b.generation &&
         a.blendSrc == b.blendSrc && a.blendDst == b.blendDst;
}

// A record's quads with the step each belongs to, looked up near the last
// one asked for.
struct QuadCursor {
  const FrameRecord& record;
  std::size_t step = 0;
  const FrameStep& StepOf(std::size_t quad) {
    const FrameStep* steps = record.steps.data();
    while (steps[step].quadCount == 0 || quad >= steps[step].firstQuad + steps[step].quadCount) {
      ++step;
    }
    while (steps[step].quadCount == 0 || quad < steps[step].firstQuad) --step;
    return steps[step];
  }
  const QuadVertex* Vertices(std::size_t quad) const { return &record.vertices[quad * 4]; }
};

bool SameQuad(QuadCursor& a, std::size_t qa, QuadCursor& b, std::size_t qb) {
  return std::memcmp(a.Vertices(qa), b.Vertices(qb), 4 * sizeof(QuadVertex)) == 0 &&
         SameStepKind(a.StepOf(qa), b.StepOf(qb));
}

// How far ahead a quad added or removed is looked for before the two
// frames' quads are taken as changed one for one.
constexpr std::size_t Lookahead = 4;

// Whether the renderer's vertex shader puts the vertex where its x and y
// say: its clip coordinates (x_ndc w, y_ndc w, z w, w with w = 1 / rhw) are
// finite, and none of them so small that the shader's arithmetic, which
// flushes subnormal results to zero (llvmpipe), moves the vertex. A
// coordinate flushed to zero puts the vertex on the screen's centre line:
// with rhw = 1 / 1.5e-38 a corner at (50, 30) of a 256 x 192 screen lands on
// (128, 96). w of at least 2^-100 keeps every flushed product below 2^-26
// of the screen, and no coordinate above 2^100 keeps the clipper's sums
// finite; x and y as far as about 1e30 pixels stay inside both.
bool ClipCoordinatesHold(const QuadVertex& v, int width, int height) {
  constexpr float Smallest = 0x1p-100f, Largest = 0x1p100f;
  if (!(v.rhw > 0.0f) || !std::isfinite(v.rhw) || !std::isfinite(v.z)) return false;
  const float w = 1.0f / v.rhw;
  const float ndcX = (v.x + 0.5f) * 2.0f / static_cast<float>(width) - 1.0f;
  const float ndcY = 1.0f - (v.y + 0.5f) * 2.0f / static_cast<float>(height);
  // NaN and infinity fail every comparison below.
  return w >= Smallest && w <= Largest && std::fabs(ndcX * w) <= Largest &&
         std::fabs(ndcY * w) <= Largest && std::fabs(v.z * w) <= Largest;
}

}  // namespace

void DamageWholeScreen(Damage& damage, int width, int height) {
  damage.whole = true;
  damage.count = 1;
  damage.rects[0] = {0, 0, width, height};
}

void AddDamage(Damage& damage, ScreenRect rect, int width, int height) {
  if (damage.whole) return;
  rect = Clip(rect, width, height);
  if (rect.width == 0) return;
  for (int i = 0; i < damage.count;) {
    if (WorthMerging(damage.rects[i], rect)) {
      // The union may now reach others: take it out and look again from the start.
      rect = Union(damage.rects[i], rect);
      damage.rects[i] = damage.rects[--damage.count];
      i = 0;
    } else {
      ++i;
    }
  }
  if (damage.count == MaxDamageRects) {
    for (int i = 0; i < damage.count; ++i) rect = Union(rect, damage.rects[i]);
    damage.count = 0;
  }
  if (rect.width == width && rect.height == height) {
    DamageWholeScreen(damage, width, height);
    return;
  }
  damage.rects[damage.count++] = rect;
}

bool QuadPixelBounds(const QuadVertex* v, int width, int height, ScreenRect& bounds) {
  float minX = v[0].x, maxX = v[0].x, minY = v[0].y, maxY = v[0].y;
  for (int i = 0; i < 4; ++i) {
    if (!ClipCoordinatesHold(v[i], width, height)) return false;
    minX = std::min(minX, v[i].x);
    maxX = std::max(maxX, v[i].x);
    minY = std::min(minY, v[i].y);
    maxY = std::max(maxY, v[i].y);
  }
  // The renderer adds half a pixel, so column c (centre c + 0.5) is reached
  // only for minX <= c <= maxX; a pixel more on each side for the
  // rasteriser's snapping to its sub-pixel grid.
  const int x0 = ClampedCeil(minX, width) - 1, x1 = ClampedFloor(maxX, width) + 2;
  const int y0 = ClampedCeil(minY, height) - 1, y1 = ClampedFloor(maxY, height) + 2;
  bounds = Clip({x0, y0, x1 - x0, y1 - y0}, width, height);
  return true;
}

Damage FrameDamage(const FrameRecord& shown, const FrameRecord& next, int width, int height) {
  Damage damage;
  const auto leadingClear = [](const FrameRecord& r) {
    return !r.steps.empty() && r.steps[0].quadCount == 0;
  };
  if (!leadingClear(shown) || !leadingClear(next) ||
      shown.steps[0].clearColour != next.steps[0].clearColour) {
    DamageWholeScreen(damage, width, height);
    return damage;
  }
  const std::size_t shownQuads = shown.vertices.size() / 4, nextQuads = next.vertices.size() / 4;
  // A quad without a bound is drawn differently inside a scissor than over
  // the whole screen (llvmpipe rasterises a triangle with a vertex behind the
  // eye or with a flushed clip coordinate by its extent inside the scissor):
  // a frame that holds one is drawn whole, changed or not.
  for (std::size_t q = 0; q < nextQuads; ++q) {
    ScreenRect bounds;
    if (!QuadPixelBounds(&next.vertices[q * 4], width, height, bounds)) {
      DamageWholeScreen(damage, width, height);
      return damage;
    }
  }
  QuadCursor old{shown}, now{next};
  // Adds the bounds of quads [from, to) of one frame.
  const auto unmatched = [&](const QuadCursor& frame, std::size_t from, std::size_t to) {
    for (std::size_t q = from; q < to; ++q) {
      ScreenRect bounds;
      if (!QuadPixelBounds(frame.Vertices(q), width, height, bounds)) {
        DamageWholeScreen(damage, width, height);  // a quad of the shown frame
      }
      AddDamage(damage, bounds, width, height);
    }
  };
  std::size_t i = 0, j = 0;
  while ((i < shownQuads || j < nextQuads) && !damage.whole) {
    if (i < shownQuads && j < nextQuads && SameQuad(old, i, now, j)) {
      ++i;
      ++j;
      continue;
    }
    bool matched = false;
    for (std::size_t k = 1; k <= Lookahead && !matched && i < shownQuads && j < nextQuads; ++k) {
      if (j + k < nextQuads && SameQuad(old, i, now, j + k)) {
        unmatched(now, j, j + k);  // quads added
        j += k;
        matched = true;
      } else if (i + k < shownQuads && SameQuad(old, i + k, now, j)) {
        unmatched(old, i, i + k);  // quads removed
        i += k;
        matched = true;
      }
    }
    if (matched) continue;
    // Changed one for one (or the rest of one frame).
    if (i < shownQuads) {
      unmatched(old, i, i + 1);
      ++i;
    }
    if (j < nextQuads) {
      unmatched(now, j, j + 1);
      ++j;
    }
  }
  return damage;
}

void NoteSwapDamage(DamageHistory& history, const Damage& damage) {
  for (int i = MaxTrackedAge - 2; i > 0; --i) history.recent[i] = history.recent[i - 1];
  history.recent[0] = damage;
  history.count = std::min(history.count + 1, MaxTrackedAge - 1);
}

Damage DamageSinceAge(const DamageHistory& history, const Damage& next, int age, int width,
                      int height) {
  Damage damage = next;
  if (age <= 0 || age > MaxTrackedAge || age - 1 > history.count) {
    DamageWholeScreen(damage, width, height);
    return damage;
  }
  for (int i = 0; i < age - 1 && !damage.whole; ++i) {
    const Damage& older = history.recent[i];
    if (older.whole) {
      DamageWholeScreen(damage, width, height);
      break;
    }
    for (int r = 0; r < older.count; ++r) AddDamage(damage, older.rects[r], width, height);
  }
  return damage;
}

}  // namespace platform_internal
