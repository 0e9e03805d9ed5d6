// A program of its own on the sprite and button module, as a user of the
// installed package writes one: the button sheet object from an image, two
// buttons from the templates, and five frames on the null backend with
// scripted pointer, click and key. Each frame it checks what
// HandleButtonInput returned and every quad DrawButtons handed on. Prints
// each mismatch and exits 1 when there was one.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "buttons/buttons.h"
#include "platform/null/null_backend.h"
#include "platform/platform.h"
#include "sprites/sprites.h"

// sheet.png as `const std::uint8_t SheetImage[]`, written by this project's
// CMakeLists.txt (and copied beside this file for the pkg-config build).
#include "sheet.inc"

namespace {

// The image is not the program's sheet: another size, so that texture
// coordinates show they come from this image.
constexpr float SheetW = 350.0f, SheetH = 280.0f;
constexpr int SheetObject = 0;  // the templates draw from object 0
constexpr float DT = 1.0f / 64.0f;
constexpr int StartGroup = 1, StopGroup = 3;  // the templates' groupIds

int failures = 0;

void Check(bool ok, int frame, const char* what, double got, double want) {
  if (ok) return;
  ++failures;
  std::printf("consumer: frame %d: %s is %g, expected %g\n", frame, what, got, want);
}

void CheckEqual(int frame, const char* what, double got, double want) {
  Check(got == want, frame, what, got, want);
}

void CheckNear(int frame, const char* what, double got, double want) {
  Check(std::fabs(got - want) < 1e-6, frame, what, got, want);
}

struct ExpectedQuad {
  float x, y;          // screen position
  float clipX, clipY;  // the 70 x 70 sheet cell shown
  std::uint32_t alpha;
  float w = 70.0f, h = 70.0f;  // screen size
};

// The frame's script and what it must give.
struct Frame {
  Tick tick;
  int dx, dy;   // pointer motion before the poll
  bool click;   // a left-button release queued for the frame
  int keyDown;  // scan code held at the poll, 0 for none
  int result;   // HandleButtonInput
  ExpectedQuad quads[4];
};

// Start (On, fading in from the start) is at x 70, Stop (Off) at x 210; the
// lit cells lie one and three rows below the resting ones. The fade step is
// 1500 / 64 = 23.4375 a frame, and a quad's alpha its level rounded halves
// to even. A pass sizes the object after drawing, so the very first quad
// has the size of the image. Frame 1 moves the pointer over Stop, which
// turns to fade in from the next frame on; frame 3 clicks it; the hotkey of
// Start (Space) held across frame 4 activates Start in frame 5, and the walk
// ends there: Stop is not visited and keeps its level.
// clang-format off
const Frame Frames[] = {
  // tick  dx   dy  click  key        result      Start base        Start lit          Stop base          Stop lit
  {1010, 215, 10, false, 0,         NoActivation, {{70, 0, 70, 0, 255, SheetW, SheetH}, {70, 0, 70, 70, 23},  {210, 0, 210, 0, 255}, {210, 0, 210, 210, 0}}},
  {1030, 0,   0,  false, 0,         NoActivation, {{70, 0, 70, 0, 255}, {70, 0, 70, 70, 47},  {210, 0, 210, 0, 255}, {210, 0, 210, 210, 23}}},
  {1050, 0,   0,  true,  0,         StopGroup,    {{70, 0, 70, 0, 255}, {70, 0, 70, 70, 70},  {210, 0, 210, 0, 255}, {210, 0, 210, 210, 47}}},
  {1070, 0,   0,  false, ScanSpace, NoActivation, {{70, 0, 70, 0, 255}, {70, 0, 70, 70, 94},  {210, 0, 210, 0, 255}, {210, 0, 210, 210, 70}}},
  {1090, 0,   0,  false, 0,         StartGroup,   {{70, 0, 70, 0, 255}, {70, 0, 70, 70, 117}, {210, 0, 210, 0, 255}, {210, 0, 210, 210, 70}}},
};
// clang-format on

bool StartNullPlatform() {
  SelectHeadlessMode();
  if (InitRuntimeServices() != 1) return false;
  RegisterPngDecoder();
  StartSpriteService();
  StartQuadService();
  StartKeyboardService();
  StartMouseService();
  return OpenMainWindow(0, 0, 0, 600, 200, "consumer") == 1 &&
         OpenWindowScreen(MainWindowHandle(0), 0, 0, 600, 200) == 1;
}

void CheckQuads(int frame, const ExpectedQuad (&expected)[4], int sheetSprite) {
  CheckEqual(frame, "quads drawn", static_cast<double>(RecordedQuadCount()), 4);
  for (std::size_t i = 0; i < 4 && i < RecordedQuadCount(); ++i) {
    const RecordedQuad& quad = RecordedQuadAt(i);
    const ExpectedQuad& e = expected[i];
    const QuadVertex& topLeft = quad.vertices[0];
    const QuadVertex& bottomRight = quad.vertices[3];
    CheckEqual(frame, "quad sprite", quad.sprite, sheetSprite);
    CheckEqual(frame, "quad blend source", quad.blendSrc, BlendSrcAlpha);
    CheckEqual(frame, "quad blend destination", quad.blendDst, BlendInvSrcAlpha);
    // Corners sit on pixel centres, half a pixel up and left.
    CheckEqual(frame, "quad left", topLeft.x, e.x - 0.5f);
    CheckEqual(frame, "quad top", topLeft.y, e.y - 0.5f);
    CheckEqual(frame, "quad right", bottomRight.x, e.x + e.w - 0.5f);
    CheckEqual(frame, "quad bottom", bottomRight.y, e.y + e.h - 0.5f);
    CheckNear(frame, "quad u left", topLeft.u, e.clipX / SheetW);
    CheckNear(frame, "quad v top", topLeft.v, e.clipY / SheetH);
    CheckNear(frame, "quad u right", bottomRight.u, (e.clipX + 70.0f) / SheetW);
    CheckNear(frame, "quad v bottom", bottomRight.v, (e.clipY + 70.0f) / SheetH);
    for (const QuadVertex& vertex : quad.vertices) {
      CheckEqual(frame, "quad alpha", vertex.colour >> 24, e.alpha);
      CheckEqual(frame, "quad colour", vertex.colour & 0xFFFFFF, 0xFFFFFF);  // untinted
    }
  }
}

}  // namespace

int main() {
  if (!StartNullPlatform()) {
    std::printf("consumer: the null backend did not start: %s\n", PlatformError());
    return 1;
  }
  CreateSpriteRegistry();
  SetViewRotation(0.0f, 0.0f, 0.0f);
  ResetButtonContainers();

  SpriteObject* sheet = LoadSpriteObject(SheetObject, SheetImage, sizeof SheetImage);
  const int sheetSprite =
      sheet != nullptr && !sheet->layers.items.empty() ? sheet->layers.items.front().sprite : 0;
  if (sheetSprite == 0) {
    std::printf("consumer: the sheet image gave no sprite: %s\n", PlatformError());
    FreeRuntimeServices();
    return 1;
  }
  CheckEqual(0, "sheet width", GetSpriteWidth(sheetSprite), SheetW);
  CheckEqual(0, "sheet height", GetSpriteHeight(sheetSprite), SheetH);

  DefineButtonTemplates();
  HeadlessSetTick(1000);
  ButtonList& list = TheButtonList();
  AddButton(list, FindButtonTemplate(TheButtonTemplates(), TemplateStart));
  AddButton(list, FindButtonTemplate(TheButtonTemplates(), TemplateStop));
  CheckEqual(0, "buttons", static_cast<double>(list.items.size()), 2);

  int number = 0;
  for (const Frame& frame : Frames) {
    ++number;
    HeadlessSetTick(frame.tick);
    HeadlessMovePointer(frame.dx, frame.dy);
    if (frame.click) HeadlessQueueMessage(WindowMessage::LeftRelease);
    HeadlessSetKey(ScanSpace, frame.keyDown == ScanSpace);
    PollKeyboard();
    PollMouse();
    const int event = NextWindowEvent();
    const int result = HandleButtonInput(list, event, DT, static_cast<float>(PointerX()),
                                         static_cast<float>(PointerY()));
    CheckEqual(number, "HandleButtonInput", result, frame.result);

    ClearRecordedQuads();
    ClearScreen(0);
    BeginQuadBatch();
    DrawButtons(list);
    EndQuadBatch();
    CheckQuads(number, frame.quads, sheetSprite);
    PresentFrame();
  }

  FreeRuntimeServices();
  if (failures != 0) {
    std::printf("consumer: %d mismatches\n", failures);
    return 1;
  }
  std::printf("consumer: %d frames as expected\n", number);
  return 0;
}
