// The per-frame drawing of the buttons. Drawing only reads the buttons; all
// of their animation is advanced by the input step.
#include <cstdint>

#include "buttons/buttons.h"

namespace {

constexpr float WholeSprite = -1.0f;
constexpr float OverlayColorBelow = 200.0f;  // overlayColor tints only a faint overlay

// Clip, draw, size, whole-sprite clip: the clip applies to this draw, the size
// to the object's next draw (this button's overlay, or the next button).
void DrawCell(SpriteObject* object, const Button& b, const ButtonRect& clip, std::int32_t alpha) {
  SetLayerClipOf(object, clip.x, clip.y, clip.w, clip.h, 0);
  DrawSpriteObjectOf(object, static_cast<float>(b.x), static_cast<float>(b.y), alpha);
  SetSpriteObjectSizeOf(object, static_cast<float>(b.width), static_cast<float>(b.height));
  SetLayerClipOf(object, WholeSprite, WholeSprite, WholeSprite, WholeSprite, 0);
}

}  // namespace

int DrawButtons(ButtonList& list) {
  for (const Button* b = CursorFirst(list); b != nullptr; b = CursorNext(list)) {
    if (b->state == Hidden) continue;
    // Resolved once for the button's calls: none of them frees an object.
    SpriteObject* object = ResolveSpriteObject(b->objectId);

    DrawCell(object, *b, b->baseClip, 255);
    if (b->baseColor != NoValue) SetLayerColorOf(object, std::int64_t{b->baseColor}, 0);

    DrawCell(object, *b, b->overlayClip, RoundHalfEven(b->fadeLevel));
    if (b->overlayColor != NoValue && b->fadeLevel < OverlayColorBelow) {
      SetLayerColorOf(object, std::int64_t{b->overlayColor}, 0);
    }
  }
  return 0;
}
