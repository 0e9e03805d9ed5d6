// Shared set-up of the button tests: a headless platform with a screen, a
// fresh sprite registry and empty button containers; the scene's five
// buttons; and the scripted keys of one frame.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <vector>

#include "buttons/buttons.h"
#include "platform/headless.h"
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

// The five template names in the order the scene adds their instances.
inline const char* const SceneOrder[5] = {"Button1zu1links", "ButtonStart", "ButtonStop",
                                          "ButtonLevel", "Button1zu1rechts"};

// The scene's buttons: the templates, the five instances made at `tick`, and
// group 4 toggling by itself.
inline void AddSceneButtons(std::uint32_t tick) {
  DefineButtonTemplates();
  HeadlessSetTick(tick);
  for (const char* name : SceneOrder) {
    AddButton(TheButtonList(), FindButtonTemplate(TheButtonTemplates(), name));
  }
  SetButtonsAutoToggle(4, 1);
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
