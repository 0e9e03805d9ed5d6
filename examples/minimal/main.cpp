// The smallest whole program on the module: one window, the five buttons of
// the templates drawn from a button sheet, a frame loop that hands them the
// pointer, the click and the keys, and Escape's release to end it.
//
//   minimal            runs until Escape is released in its window
//   minimal FRAMES     ends by itself after that many frames (for tests)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "buttons/buttons.h"
#include "platform/platform.h"
#include "sprites/sprites.h"

namespace {

constexpr int Width = 600, Height = 200;

std::vector<std::uint8_t> ReadFile(const char* path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

int Fail(const char* what) {
  std::fprintf(stderr, "minimal: %s: %s\n", what, PlatformError());
  FreeRuntimeServices();
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const long frames = argc > 1 ? std::strtol(argv[1], nullptr, 10) : -1;

  // 1. The platform, in this order.
  if (InitRuntimeServices() != 1) return Fail("no runtime services");
  RegisterPngDecoder();  // the sheet is a PNG; only BMP is known without it
  StartSpriteService();
  StartQuadService();
  StartKeyboardService();
  StartMouseService();

  // 2. The sprite layer and the buttons' templates.
  CreateSpriteRegistry();
  SetViewRotation(0.0f, 0.0f, 0.0f);  // without it every quad lands at (-0.5, -0.5)
  ResetButtonContainers();
  DefineButtonTemplates();

  // 3. The window and its screen.
  if (OpenMainWindow(0, 0, 0, Width, Height, "minimal") != 1) return Fail("no window");
  if (OpenWindowScreen(MainWindowHandle(0), 0, 0, Width, Height) != 1) return Fail("no screen");

  // 4. The button sheet as sprite object 0, which every template draws from.
  const std::vector<std::uint8_t> sheet = ReadFile(SHEET_PATH);
  SpriteObject* object = LoadSpriteObject(0, sheet.data(), sheet.size());
  if (object == nullptr || object->layers.items.empty() || object->layers.items.front().quad == 0) {
    return Fail("the sheet gave no quad");  // no sprite decoded, or no quad service
  }

  // 5. The buttons, added one after another before any frame.
  ButtonList& buttons = TheButtonList();
  for (const char* name :
       {TemplateLeftOneToOne, TemplateStart, TemplateLevel, TemplateStop, TemplateRightOneToOne}) {
    AddButton(buttons, FindButtonTemplate(TheButtonTemplates(), name));
  }
  SetButtonsAutoToggle(4, 1);  // the two "1 : 1" buttons (group 4) blink

  // 6. The frame loop.
  Tick previous = TickCount();
  for (long frame = 0; frames < 0 || frame < frames; ++frame) {
    const Tick now = TickCount();
    const float frameDelta = static_cast<float>(TicksElapsed(previous, now)) / 1000.0f;  // seconds
    previous = now;

    BeginQuadBatch();
    ClearScreen(0x000000);
    DrawButtons(buttons);
    EndQuadBatch();
    PresentFrame();  // waits for the next refresh: the loop runs at the display's rate

    PollKeyboard();
    PollMouse();
    const int event = NextWindowEvent();
    const int group = HandleButtonInput(buttons, event, frameDelta, static_cast<float>(PointerX()),
                                        static_cast<float>(PointerY()));
    if (group != NoActivation) std::printf("minimal: group %d activated\n", group);
    if (KeyReleased(ScanEscape) == 1) break;
  }

  FreeRuntimeServices();
  return 0;
}
