// The per-frame input step with its state machine, the hit test and the
// group commands.
#include <cstdint>

#include "buttons/buttons.h"

namespace {

constexpr std::int32_t HoldLength = 200;       // ms; a hold ends once more have passed
constexpr std::uint32_t ToggleInterval = 200;  // ms; automatic toggles wait longer than this

bool InGroup(const Button& button, int group) {
  return group == GroupAll || button.groupId == group;
}

void PlayButtonSound(const Button& button) {
  if (button.soundId != NoValue) PlaySound(button.soundId);
}

// The steps of HandleButtonInput, each as its row of the table there.

// A. Automatic toggle, paused while the pointer is over the button.
void AutoToggle(Button& b, bool over) {
  if (b.autoToggle != 1 || over) return;
  const std::uint32_t now = TickCount();
  // The last toggle always lies in the past, so the time since is read
  // unsigned: a rest of more than 2^31 ms still counts as long.
  if (TicksElapsed(b.lastToggleTime, now) <= ToggleInterval) return;
  b.lastToggleTime = now;
  if (b.state == On) {
    b.state = Off;
    b.fadeDirection = FadeOut;
  } else {
    b.state = On;
    b.fadeDirection = FadeIn;
  }
}

// B, C. Fades stop short of their bounds instead of clamping to them.
void ContinueFadeOut(Button& b, double step) {
  if (b.fadeDirection != FadeOut) return;
  const double candidate = static_cast<double>(b.fadeLevel) - step * b.fadeSpeed;
  if (candidate > 0.0) b.fadeLevel = static_cast<float>(candidate);
}

void ContinueFadeIn(Button& b, double step) {
  if (b.fadeDirection != FadeIn) return;
  const double candidate = static_cast<double>(b.fadeLevel) + step * b.fadeSpeed;
  if (candidate < static_cast<double>(b.thirdAlpha)) b.fadeLevel = static_cast<float>(candidate);
}

// D. Hold release. The hold may start in the future (HoldButtons), so its
// time is read signed: a hold that has not begun has not run out.
void ReleaseHold(Button& b) {
  if (b.pressed == 0 || TicksFrom(b.pressTime, TickCount()) <= HoldLength) return;
  b.pressed = 0;
  b.state = b.releaseState;
  if (b.state == On) {
    b.fadeDirection = FadeIn;
  } else if (b.state == Off) {
    b.fadeDirection = FadeOut;
  }
  if (b.autoToggle == 1) b.autoToggle = 0;
  if (b.state == Blink) b.autoToggle = 1;
}

// An activation holds the button from now.
void StartHold(Button& b) {
  b.pressed = 1;
  b.pressTime = TickCount();
}

// E. Hotkey: toggles only a button that is not toggling by itself. True when
// the button was activated.
bool Hotkey(Button& b) {
  if (KeyReleased(b.hotkey) == 0) return false;
  PlayButtonSound(b);
  if (b.autoToggle == 0) b.state = b.state == On ? Off : On;
  b.autoToggle = 0;
  StartHold(b);
  return true;
}

// F. Pointer: a click activates, hovering fades in, leaving fades out. True
// when the button was activated.
bool Pointer(Button& b, bool over, int event) {
  if (over && b.state != Locked) {
    if (event == EventLeftRelease && (b.autoToggle == 1 || b.state != Hidden)) {
      PlayButtonSound(b);
      b.autoToggle = 0;
      if (b.state == On) {
        b.state = Off;
        b.fadeDirection = FadeOut;
      } else if (b.state == Off) {
        b.state = On;
        b.fadeDirection = FadeIn;
      }
      StartHold(b);
      return true;
    }
    if (b.hoverFade != 0 && b.pressed == 0) b.fadeDirection = FadeIn;
  } else if (b.hoverFade != 0 && b.state == Off) {
    b.fadeDirection = FadeOut;
  }
  return false;
}

}  // namespace

int PointInRect(int px, int py, int rx, int ry, int rw, int rh) {
  int inside = 1;
  // Widened so that a rectangle reaching past INT32_MAX cannot overflow.
  const std::int64_t right = std::int64_t{rx} + rw;
  const std::int64_t bottom = std::int64_t{ry} + rh;
  if (px < rx || px >= right || py < ry || py >= bottom) inside = 0;
  return inside;
}

// One pass over the buttons, steps A to F for each in list order; the first
// activation ends the pass. "now" is a fresh TickCount reading in each step.
//
//   step / trigger      condition                                changes
//   A auto toggle       autoToggle 1, pointer not over,          lastToggleTime = now;
//                       now - lastToggleTime > 200 (mod 2^32,    On -> Off + FadeOut,
//                       read unsigned: it lies in the past)      any other -> On + FadeIn
//   B fade out          fadeDirection FadeOut                    fadeLevel -= dt * fadeSpeed
//                                                                if that stays above 0
//   C fade in           fadeDirection FadeIn                     fadeLevel += dt * fadeSpeed
//                                                                if that stays below thirdAlpha
//   D hold release      pressed, now - pressTime > 200           pressed 0; state = releaseState;
//                       (mod 2^32, read signed: a hold may       On -> FadeIn, Off -> FadeOut;
//                       start in the future)                     autoToggle 0, Blink -> 1
//   E hotkey            KeyReleased(hotkey)                      sound; autoToggle 0 only:
//                                                                On -> Off, others -> On (no
//                                                                fade change); autoToggle 0;
//                                                                hold from now; return group
//   F click             over, not Locked, event 13112,           sound; autoToggle 0;
//                       autoToggle 1 or not Hidden               On -> Off + FadeOut,
//                                                                Off -> On + FadeIn;
//                                                                hold from now; return group
//   F hover             over, not Locked, no click,              FadeIn
//                       hoverFade, not pressed
//   F leave             (not over or Locked), hoverFade, Off     FadeOut
//
// A direction set in D, E or F moves fadeLevel from the next pass on.
int HandleButtonInput(ButtonList& list, int event, float frameDelta, float pointerX,
                      float pointerY) {
  const int px = RoundHalfEven(pointerX);
  const int py = RoundHalfEven(pointerY);
  const double step = static_cast<double>(frameDelta);

  for (Button* button = CursorFirst(list); button != nullptr; button = CursorNext(list)) {
    Button& b = *button;
    const bool over = PointInRect(px, py, b.x, b.y, b.width, b.height) == 1;
    AutoToggle(b, over);                            // A
    ContinueFadeOut(b, step);                       // B
    ContinueFadeIn(b, step);                        // C
    ReleaseHold(b);                                 // D
    if (Hotkey(b)) return b.groupId;                // E
    if (Pointer(b, over, event)) return b.groupId;  // F
  }
  return NoActivation;
}

int HoldButtons(int group, std::int32_t time) {
  for (Button* b = CursorFirst(TheButtonList()); b != nullptr; b = CursorNext(TheButtonList())) {
    if (!InGroup(*b, group)) continue;
    if (time == NoValue) {
      b->pressed = 0;
      b->pressTime = TickCount();
    } else {
      b->pressed = 1;
      b->pressTime = static_cast<Tick>(time);
    }
  }
  return 0;
}

int SetButtonsAutoToggle(int group, int value) {
  for (Button* b = CursorFirst(TheButtonList()); b != nullptr; b = CursorNext(TheButtonList())) {
    if (InGroup(*b, group)) b->autoToggle = value;
  }
  return 0;
}

int SetButtonsState(int group, int state) {
  if (state == Blink) return 0;
  for (Button* b = CursorFirst(TheButtonList()); b != nullptr; b = CursorNext(TheButtonList())) {
    if (!InGroup(*b, group)) continue;
    b->state = static_cast<ButtonState>(state);
    b->autoToggle = 0;
    b->fadeDirection = state == On ? FadeIn : FadeOut;
  }
  return 0;
}
