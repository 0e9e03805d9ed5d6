// Test support shared by the button tests: a headless platform with a
// screen, a fresh sprite registry and empty button containers; the scene's
// five buttons; the sheet's cells; and the scripted keys of one frame.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <ostream>
#include <vector>

#include "app/scene.h"
#include "buttons/buttons.h"
#include "platform/null/null_backend.h"
#include "platform/platform.h"
#include "sprites/sprites.h"
#include "tests/support/headless_platform.h"

class HeadlessButtons : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartHeadlessPlatform());
    ResetSprites();
    SetViewRotation(0, 0, 0);
    ResetButtonContainers();
  }
  void TearDown() override { FreeRuntimeServices(); }
};

// The scene's buttons as the scene makes them: the templates, then the five
// instances made at `tick` with group 4 toggling by itself.
inline void AddSceneButtons(std::uint32_t tick) {
  DefineButtonTemplates();
  HeadlessSetTick(tick);
  PopulateButtons();
}

// A 70 x 70 cell of the button sheet, at (x, y).
constexpr ButtonRect Cell(float x, float y) {
  return ButtonRect{x, y, 70.0f, 70.0f};
}

// Every field, so that a whole-record comparison shows what differs.
inline void PrintTo(const ButtonRect& r, std::ostream* os) {
  *os << "{" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << "}";
}
inline void PrintTo(const Button& b, std::ostream* os) {
  *os << "{x " << b.x << ", y " << b.y << ", fadeSpeed " << b.fadeSpeed << ", fadeLevel "
      << b.fadeLevel << ", hotkey " << b.hotkey << ", state " << b.state << ", releaseState "
      << b.releaseState << ", pressed " << b.pressed << ", pressTime " << b.pressTime
      << ", autoToggle " << b.autoToggle << ", groupId " << b.groupId << ", height " << b.height
      << ", width " << b.width << ", hoverFade " << b.hoverFade << ", fadeDirection "
      << b.fadeDirection << ", reservedFloat " << b.reservedFloat << ", objectId " << b.objectId
      << ", baseClip ";
  PrintTo(b.baseClip, os);
  *os << ", baseAlpha " << b.baseAlpha << ", baseColor " << b.baseColor << ", overlayClip ";
  PrintTo(b.overlayClip, os);
  *os << ", overlayAlpha " << b.overlayAlpha << ", overlayColor " << b.overlayColor
      << ", thirdClip ";
  PrintTo(b.thirdClip, os);
  *os << ", thirdAlpha " << b.thirdAlpha << ", thirdColor " << b.thirdColor << ", lastToggleTime "
      << b.lastToggleTime << ", soundId " << b.soundId << "}";
}

// Instance `index` of the program's list.
inline Button& At(int index) {
  auto it = TheButtonList().items.begin();
  std::advance(it, index);
  return *it;
}

// A copy of every instance, in list order.
inline std::vector<Button> Snapshot() {
  return {TheButtonList().items.begin(), TheButtonList().items.end()};
}

// Holds `keyDown` (0: none) among the scene's hotkeys for the next poll, as a
// user holding it across the frame would, and polls.
inline void PollKeys(int keyDown) {
  for (int key : {ScanLeftShift, ScanSpace, ScanTab, ScanReturn, ScanRightShift}) {
    HeadlessSetKey(key, key == keyDown);
  }
  PollKeyboard();
}
