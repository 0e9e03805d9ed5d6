#include "app/scene.h"

#include "assets/images.h"
#include "buttons/buttons.h"
#include "platform/platform.h"
#include "sprites/sprites.h"

namespace {

// The order of this list is the order of ButtonList: the order in which the
// buttons are drawn and take input. Their screen positions come from the
// templates, which put Level left of Stop although Stop is added first.
constexpr const char* SceneButtons[] = {
    TemplateLeftOneToOne, TemplateStart, TemplateStop, TemplateLevel, TemplateRightOneToOne,
};

constexpr int StartGroup = 1;     // TemplateStart
constexpr int BlinkingGroup = 4;  // the two "1 : 1" buttons
constexpr int StartHoldMs = 400;  // the hold ends in the first pass > 600 ms later
constexpr int PointerAlpha = 255;
constexpr std::int64_t PointerColour = 0xFFFFFF;

}  // namespace

void PrepareScene() {
  CreateSpriteRegistry();
  SetViewRotation(0.0f, 0.0f, 0.0f);
  ResetButtonContainers();
  DefineButtonTemplates();
}

bool PopulateScene() {
  if (!LoadSpriteObject(SheetObjectId, ButtonSheetImage, ButtonSheetImageSize)) return false;
  // An undecodable pointer still gives an object that draws nothing.
  LoadSpriteObject(PointerObjectId, PointerImage, PointerImageSize);
  PopulateButtons();
  return true;
}

void PopulateButtons() {
  for (const char* name : SceneButtons) {
    AddButton(TheButtonList(), FindButtonTemplate(TheButtonTemplates(), name));
  }
  SetButtonsAutoToggle(BlinkingGroup, 1);
}

void DrawScene() {
  DrawButtons(TheButtonList());
  // PointerX/Y still hold the previous pass's poll: this pass's poll comes
  // after drawing.
  SpriteObject* pointer = ResolveSpriteObject(PointerObjectId);
  DrawSpriteObjectOf(pointer, static_cast<float>(PointerX()), static_cast<float>(PointerY()),
                     PointerAlpha);
  SetLayerColorOf(pointer, PointerColour, 0);
}

void UpdateScene(int event, float frameDelta, float pointerX, float pointerY) {
  int activated = HandleButtonInput(TheButtonList(), event, frameDelta, pointerX, pointerY);
  if (activated == StartGroup) {
    SetButtonsState(StartGroup, Off);
    // NoValue as the time would end the hold instead of starting one; once
    // in 2^32 ms the sum is that value, and the next tick starts it instead.
    Tick holdFrom = TickCount() + StartHoldMs;
    if (static_cast<std::int32_t>(holdFrom) == NoValue) ++holdFrom;
    HoldButtons(StartGroup, static_cast<std::int32_t>(holdFrom));
  }
}
