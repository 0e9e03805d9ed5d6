// The per-frame drawing of the buttons. Drawing only reads the buttons; all
// of their animation is advanced by the input step.
#include <cstdint>

#include "buttons/buttons.h"

namespace {

constexpr float WholeSprite = -1.0f;
constexpr float OverlayColorBelow = 200.0f;  // overlayColor tints only a faint overlay

// Each pass is clip, draw, size, whole-sprite clip. The whole-sprite clip
// of an object is left out while the next pass draws from the same object,
// whose clip then replaces it before anything reads it: the layer's clip
// fields, its quad's texture rectangle and the layer cursor are written
// anew, and the colour set in between touches none of them. So only an
// object's last pass before another object's, and the last pass of all,
// write it: the same state as a whole-sprite clip after every pass, with a
// texture rectangle computed for each pass instead of three.
struct Passes {
  SpriteObject* unclipped = nullptr;  // still owes its whole-sprite clip
};

void FinishWholeClip(Passes& passes) {
  if (passes.unclipped == nullptr) return;
  SetLayerClipOf(passes.unclipped, WholeSprite, WholeSprite, WholeSprite, WholeSprite, 0);
  passes.unclipped = nullptr;
}

// The clip applies to this draw, the size to the object's next draw (this
// button's overlay, or the next button).
void DrawCell(Passes& passes, SpriteObject* object, const Button& b, const ButtonRect& clip,
              std::int32_t alpha) {
  if (passes.unclipped != object) FinishWholeClip(passes);
  ClipAndDrawSpriteObject(object, clip.x, clip.y, clip.w, clip.h, static_cast<float>(b.x),
                          static_cast<float>(b.y), alpha);
  SetSpriteObjectSizeOf(object, static_cast<float>(b.width), static_cast<float>(b.height));
  passes.unclipped = object;
}

}  // namespace

int DrawButtons(ButtonList& list) {
  Passes passes;
  for (const Button* b = CursorFirst(list); b != nullptr; b = CursorNext(list)) {
    if (b->state == Hidden) continue;
    // Resolved once for the button's calls: none of them frees an object.
    SpriteObject* object = ResolveSpriteObject(b->objectId);

    DrawCell(passes, object, *b, b->baseClip, 255);
    if (b->baseColor != NoValue) SetLayerColorOf(object, std::int64_t{b->baseColor}, 0);

    DrawCell(passes, object, *b, b->overlayClip, RoundHalfEven(b->fadeLevel));
    if (b->overlayColor != NoValue && b->fadeLevel < OverlayColorBelow) {
      SetLayerColorOf(object, std::int64_t{b->overlayColor}, 0);
    }
  }
  FinishWholeClip(passes);
  return 0;
}
