// Keyboard snapshots with their down marks, and the relative pointer.
//
// Both read the raw state (written by the backend: the SDL pump or the script)
// only while the window has the focus; without it the last snapshot and the
// pointer stay as they were, so a key released meanwhile is seen up at the
// first snapshot after the focus returns.
#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/internal.h"

using namespace platform_internal;

namespace {

// The down-mark rule for one code; returns 1 for a release.
int CheckRelease(Keyboard& keyboard, int code) {
  if (keyboard.snapshot[code]) {
    keyboard.downMark[code] = 1;
    return 0;
  }
  if (keyboard.downMark[code]) {
    keyboard.downMark[code] = 0;
    return 1;
  }
  return 0;
}

}  // namespace

namespace platform_internal {

void ResetInput() {
  PlatformRecord().input = Input{};
}

void Pump() {
  if (ServicesRecord().window) ServicesRecord().backend->pumpEvents();
}

}  // namespace platform_internal

int PollKeyboard() {
  if (!ServicesRecord().keyboard) return 0;
  Pump();
  Input& input = PlatformRecord().input;
  Keyboard& keyboard = input.keyboard;
  keyboard.acquired = input.raw.focused;
  if (keyboard.acquired) std::memcpy(keyboard.snapshot, input.raw.keys, sizeof keyboard.snapshot);
  return 1;
}

int KeyReleased(int scanCode) {
  Keyboard& keyboard = PlatformRecord().input.keyboard;
  if (!ServicesRecord().keyboard || !keyboard.acquired) return 0;
  if (scanCode == -1) {
    // Every mark is updated, so the loop must not stop at the first release.
    int any = 0;
    for (int code = 0; code < 255; ++code) any |= CheckRelease(keyboard, code);
    return any;
  }
  if (scanCode < 0 || scanCode > 255) return 0;
  return CheckRelease(keyboard, scanCode);
}

int PollMouse() {
  Services& s = ServicesRecord();
  if (!s.mouse) return 0;
  Pump();
  RawInput& raw = PlatformRecord().input.raw;
  Pointer& pointer = PlatformRecord().input.pointer;
  bool focused = raw.focused;
  if (s.window) s.backend->setRelativeMouse(focused);
  if (focused) {
    // Accumulate in 64 bits: a scripted or wild delta must not overflow.
    long long x = static_cast<long long>(pointer.x) + raw.pendingDx;
    long long y = static_cast<long long>(pointer.y) + raw.pendingDy;
    // The open screen bounds it; without one nothing does but the range of
    // an int, and the first poll with a screen brings it inside.
    long long xMin = INT_MIN, xMax = INT_MAX, yMin = INT_MIN, yMax = INT_MAX;
    if (s.screen) {
      xMin = yMin = 0;
      xMax = s.screenWidth - 1;
      yMax = s.screenHeight - 1;
    }
    pointer.x = static_cast<int>(std::clamp<long long>(x, xMin, xMax));
    pointer.y = static_cast<int>(std::clamp<long long>(y, yMin, yMax));
  }
  raw.pendingDx = 0;
  raw.pendingDy = 0;
  return 1;
}

int PointerX() {
  return PlatformRecord().input.pointer.x;
}
int PointerY() {
  return PlatformRecord().input.pointer.y;
}
