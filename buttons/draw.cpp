// The per-frame drawing of the buttons. Drawing only reads the buttons; all
// of their animation is advanced by the input step.
#include <cstdint>

#include "buttons/buttons.h"

namespace {

constexpr float WholeSprite = -1.0f;
constexpr float OverlayColorBelow = 200.0f;  // overlayColor tints only a faint overlay

void SetClip(ObjectId id, const ButtonRect& clip) {
  SetLayerClip(id, clip.x, clip.y, clip.w, clip.h, 0);
}

// Clip, draw, size, whole-sprite clip: the clip applies to this draw, the size
// to the object's next draw (this button's overlay, or the next button).
void DrawCell(const Button& b, const ButtonRect& clip, std::int32_t alpha) {
  const ObjectId id = b.objectId;
  SetClip(id, clip);
  DrawSpriteObject(id, static_cast<float>(b.x), static_cast<float>(b.y), alpha);
  SetSpriteObjectSize(id, static_cast<float>(b.width), static_cast<float>(b.height));
  SetLayerClip(id, WholeSprite, WholeSprite, WholeSprite, WholeSprite, 0);
}

}  // namespace

int DrawButtons(ButtonList& list) {
  for (const Button* b = CursorFirst(list); b != nullptr; b = CursorNext(list)) {
    if (b->state == Hidden) continue;
    const ObjectId id = b->objectId;

    DrawCell(*b, b->baseClip, 255);
    if (b->baseColor != NoValue) SetLayerColor(id, std::int64_t{b->baseColor}, 0);

    DrawCell(*b, b->overlayClip, RoundHalfEven(b->fadeLevel));
    if (b->overlayColor != NoValue && b->fadeLevel < OverlayColorBelow) {
      SetLayerColor(id, std::int64_t{b->overlayColor}, 0);
    }
  }
  return 0;
}
