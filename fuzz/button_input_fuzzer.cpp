// A frame script decoded from the bytes drives HandleButtonInput over the
// five buttons as the scene makes them, through the headless platform and
// the same per-pass sequence as the shell: frame time from the tick counter,
// keyboard and mouse polls, one window event, the input step, the scene's
// reaction to group 1.
//
// After every pass each fadeLevel must be finite and within 0..thirdAlpha,
// and the result must be -1 or the groupId of one of the buttons.
//
// Script, one frame after another until the bytes run out:
//   control byte, then the operands its bits ask for, in bit order:
//   bits 0-1  time: 0 advance by the next byte (ms), 1 advance 16 ms,
//             2 set the tick to the next 4 bytes, 3 advance by the next 4 bytes
//   bit 2     pointer motion: two signed bytes, each times 3 pixels
//   bit 3     window messages: one byte, kind in bits 0-1, count 1 + bits 2-4
//   bit 4     a key: scan-code byte, then a byte whose bit 0 is down
//   bit 5     focus: one byte, bit 0
//   bit 6     a group command: kind byte, group byte, argument byte
//   bit 7     a hotkey of the five: one byte, index in bits 0-2, down in bit 7
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/scene.h"
#include "app/shell.h"
#include "buttons/buttons.h"
#include "platform/null/null_backend.h"
#include "platform/platform.h"

namespace {

struct Script {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;

  bool Empty() const { return at >= size; }
  std::uint8_t Byte() { return at < size ? data[at++] : 0; }
  std::uint32_t Word() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(Byte()) << (8 * i);
    return value;
  }
};

constexpr int Hotkeys[5] = {ScanLeftShift, ScanSpace, ScanTab, ScanReturn, ScanRightShift};
constexpr WindowMessage Messages[4] = {WindowMessage::LeftRelease, WindowMessage::Close,
                                       WindowMessage::Motion, WindowMessage::Other};

void StartPlatform() {
  // A full restart clears keys, down marks, the pointer and the message
  // queue, so every input starts from the same state.
  FreeRuntimeServices();
  SelectHeadlessMode();
  if (InitRuntimeServices() == 0) std::abort();
  StartKeyboardService();
  StartMouseService();
  HeadlessUseRealClock(false);
}

// The scene's PopulateScene without the sprite objects: the five instances in
// list order and group 4 switched to automatic toggling.
void MakeButtons() {
  ResetButtonContainers();
  DefineButtonTemplates();
  PopulateButtons();
}

void GroupCommand(Script& script) {
  std::uint8_t kind = script.Byte();
  int group = static_cast<int>(script.Byte() % 6) - 1;  // GroupAll and 0..4
  std::uint8_t argument = script.Byte();
  switch (kind % 3) {
    case 0: {
      // Offsets in unsigned arithmetic: the tick wraps, a signed sum would not.
      std::uint32_t offset = static_cast<std::uint32_t>(static_cast<std::int8_t>(argument) * 8);
      std::int32_t time =
          (argument & 1) != 0 ? NoValue : static_cast<std::int32_t>(TickCount() + offset);
      HoldButtons(group, time);
      break;
    }
    case 1:
      SetButtonsAutoToggle(group, argument % 3);
      break;
    default:
      SetButtonsState(group, argument % 7);  // Blink and values outside 1..5 too
      break;
  }
}

void CheckButtons(int result) {
  bool known = result == NoActivation;
  ButtonList& list = TheButtonList();
  for (const Button& button : list.items) {
    if (!std::isfinite(button.fadeLevel) || button.fadeLevel < 0.0f ||
        button.fadeLevel > button.thirdAlpha) {
      std::abort();
    }
    if (button.groupId == result) known = true;
  }
  if (!known) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Script script{data, size};
  StartPlatform();
  HeadlessSetTick(script.Word());
  MakeButtons();

  std::uint32_t previousTick = 0;
  while (!script.Empty()) {
    std::uint8_t control = script.Byte();
    switch (control & 3) {
      case 0:
        HeadlessAdvanceTick(script.Byte());
        break;
      case 1:
        HeadlessAdvanceTick(16);
        break;
      case 2:
        HeadlessSetTick(script.Word());
        break;
      default:
        HeadlessAdvanceTick(script.Word());
        break;
    }
    if ((control & 4) != 0) {
      int dx = static_cast<std::int8_t>(script.Byte()) * 3;
      int dy = static_cast<std::int8_t>(script.Byte()) * 3;
      HeadlessMovePointer(dx, dy);
    }
    if ((control & 8) != 0) {
      std::uint8_t b = script.Byte();
      for (int i = 0; i <= ((b >> 2) & 7); ++i) HeadlessQueueMessage(Messages[b & 3]);
    }
    if ((control & 16) != 0) {
      int scanCode = script.Byte();
      HeadlessSetKey(scanCode, (script.Byte() & 1) != 0);
    }
    if ((control & 32) != 0) HeadlessSetFocus((script.Byte() & 1) != 0);
    if ((control & 64) != 0) GroupCommand(script);
    if ((control & 128) != 0) {
      std::uint8_t b = script.Byte();
      HeadlessSetKey(Hotkeys[(b & 7) % 5], (b & 128) != 0);
    }

    // One pass of the frame loop, as the shell makes it.
    std::uint32_t now = TickCount();
    float frameDelta = FrameDelta(now, previousTick);
    previousTick = TickCount();
    PollKeyboard();
    PollMouse();
    float pointerY = static_cast<float>(PointerY());
    float pointerX = static_cast<float>(PointerX());
    int event = NextWindowEvent();
    int result = HandleButtonInput(TheButtonList(), event, frameDelta, pointerX, pointerY);
    CheckButtons(result);
    if (result == 1) {
      SetButtonsState(1, Off);
      HoldButtons(1, static_cast<std::int32_t>(TickCount() + 400u));
    }
  }
  return 0;
}
