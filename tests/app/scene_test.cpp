// The scene, headless: what PopulateScene sets up, what one DrawScene hands
// to the device, and the one reaction to an activation (group 1 only).
#include "app/scene.h"

#include <gtest/gtest.h>

#include "app/shell.h"
#include "buttons/buttons.h"
#include "platform/null/null_backend.h"
#include "sprites/sprites.h"
#include "support.h"

namespace {

constexpr std::uint32_t StartTick = 1000;  // the buttons are made at this tick
constexpr float AwayX = 400, AwayY = 150;  // over no button
constexpr float Frame = 0.016f;

class Scene : public ::testing::Test {
 protected:
  void SetUp() override {
    SelectHeadlessMode();
    HeadlessSetTick(StartTick);
    ASSERT_TRUE(StartShell()) << ShellFailureLine();
  }
  void TearDown() override { StopShell(); }

  // One input step at `tick` as the shell makes it: poll, then UpdateScene.
  void Step(std::uint32_t tick, int event = EventNone, float x = AwayX, float y = AwayY) {
    HeadlessSetTick(tick);
    PollKeyboard();
    UpdateScene(event, Frame, x, y);
  }
  // A key seen down in one step and up in the next, whose tick is `tick`.
  void Release(int scanCode, std::uint32_t tick) {
    HeadlessSetKey(scanCode, true);
    Step(tick - 20);
    HeadlessSetKey(scanCode, false);
    Step(tick);
  }
};

TEST_F(Scene, PopulatesTheListInItsOrderWithGroupFourBlinking) {
  const int order[] = {0, 70, 210, 140, 280};
  const int autoToggle[] = {1, 0, 0, 0, 1};
  ASSERT_EQ(CursorCount(TheButtonList()), 5);
  int i = 0;
  for (const Button& b : TheButtonList().items) {
    SCOPED_TRACE(i);
    EXPECT_EQ(b.x, order[i]);
    EXPECT_EQ(b.autoToggle, autoToggle[i]);
    ++i;
  }
  ASSERT_NE(ResolveSpriteObject(SheetObjectId), nullptr);
  ASSERT_NE(ResolveSpriteObject(PointerObjectId), nullptr);
  EXPECT_FLOAT_EQ(ResolveSpriteObject(SheetObjectId)->width, 280.0f);
  EXPECT_FLOAT_EQ(ResolveSpriteObject(PointerObjectId)->height, 109.0f);
}

TEST_F(Scene, DrawsTheButtonsThenThePointerOnTopAtItsPosition) {
  HeadlessMovePointer(123, 45);
  PollMouse();
  ClearRecordedQuads();
  BeginQuadBatch();
  DrawScene();
  EndQuadBatch();

  ASSERT_EQ(RecordedQuadCount(), 11u) << "two passes of five buttons, then the pointer";
  int sheetSprite = ResolveSpriteObject(SheetObjectId)->layers.items.front().sprite;
  int pointerSprite = ResolveSpriteObject(PointerObjectId)->layers.items.front().sprite;
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(RecordedQuadAt(i).sprite, sheetSprite);
  const RecordedQuad& top = RecordedQuadAt(10);
  EXPECT_EQ(top.sprite, pointerSprite);
  EXPECT_FLOAT_EQ(top.vertices[0].x, 123 - 0.5f);
  EXPECT_FLOAT_EQ(top.vertices[0].y, 45 - 0.5f);
  EXPECT_EQ(top.vertices[0].colour, 0xFFFFFFFFu) << "white, opaque";
}

// Each hotkey's activation, and what the button looks like right after it.
// Only group 1 ("ButtonStart") draws the scene's reaction: Off with FadeOut
// and a hold timed from now + 400; the others keep what the hotkey alone did.
struct HotkeyCase {
  const char* name;
  int scanCode;
  int x;
  int state, fadeDirection;
  std::int32_t holdFrom;  // pressTime after the activation at tick 1100
};

void PrintTo(const HotkeyCase& c, std::ostream* os) {
  *os << c.name;
}

class SceneHotkey : public Scene, public ::testing::WithParamInterface<HotkeyCase> {};

TEST_P(SceneHotkey, OnlyGroupOneGetsTheReaction) {
  const HotkeyCase& c = GetParam();
  Release(c.scanCode, 1100);

  const Button& b = ButtonAt(c.x);
  EXPECT_EQ(b.state, c.state);
  EXPECT_EQ(b.fadeDirection, c.fadeDirection);
  EXPECT_EQ(b.pressed, 1);
  EXPECT_EQ(b.pressTime, c.holdFrom);
  EXPECT_EQ(b.autoToggle, 0);
  if (c.x != 70) {
    const Button& start = ButtonAt(70);
    EXPECT_EQ(start.state, On);
    EXPECT_EQ(start.pressed, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    FiveHotkeys, SceneHotkey,
    ::testing::Values(HotkeyCase{"LeftShift", ScanLeftShift, 0, Locked, FadeOut, 1100},
                      HotkeyCase{"Space", ScanSpace, 70, Off, FadeOut, 1500},
                      HotkeyCase{"Tab", ScanTab, 140, Off, FadeIn, 1100},
                      HotkeyCase{"Return", ScanReturn, 210, On, FadeOut, 1100},
                      HotkeyCase{"RightShift", ScanRightShift, 280, Locked, FadeOut, 1100}),
    [](const auto& info) { return info.param.name; });

TEST_F(Scene, ClickOnStartGetsTheReactionClickOnStopDoesNot) {
  Step(1100, EventLeftRelease, 100, 30);
  EXPECT_EQ(ButtonAt(70).state, Off);
  EXPECT_EQ(ButtonAt(70).pressTime, 1500);

  Step(1120, EventLeftRelease, 250, 30);
  EXPECT_EQ(ButtonAt(210).state, On);
  EXPECT_EQ(ButtonAt(210).fadeDirection, FadeIn);
  EXPECT_EQ(ButtonAt(210).pressTime, 1120);
}

TEST_F(Scene, StartLightsAgainInTheFirstPassMoreThan600msAfterActivation) {
  Release(ScanSpace, 1100);
  Step(1700);
  EXPECT_EQ(ButtonAt(70).state, Off) << "exactly 600 ms: the hold still runs";
  EXPECT_EQ(ButtonAt(70).pressed, 1);
  Step(1701);
  EXPECT_EQ(ButtonAt(70).state, On);
  EXPECT_EQ(ButtonAt(70).fadeDirection, FadeIn);
  EXPECT_EQ(ButtonAt(70).pressed, 0);
}

TEST_F(Scene, HoldTimeWrapsWithTheTickCounter) {
  // Activated 100 ms before the counter wraps: the hold's end lies past it.
  StopShell();
  HeadlessSetTick(0xFFFFFF00u);
  ASSERT_TRUE(StartShell());
  Release(ScanSpace, 0xFFFFFF9Cu);
  Step(0xFFFFFF9Cu + 600);
  EXPECT_EQ(ButtonAt(70).state, Off);
  Step(0xFFFFFF9Cu + 601);
  EXPECT_EQ(ButtonAt(70).state, On);
}

TEST_F(Scene, StartIsHeldAlsoWhenNowPlus400IsNoValue) {
  // Activated where now + 400 reads -65535 as a signed time: the hold must
  // start (one tick later), not be ended.
  const std::uint32_t now = static_cast<std::uint32_t>(NoValue) - 400;
  Step(now, EventLeftRelease, 100, 30);
  EXPECT_EQ(ButtonAt(70).state, Off);
  EXPECT_EQ(ButtonAt(70).pressed, 1);
  EXPECT_EQ(ButtonAt(70).pressTime, static_cast<Tick>(NoValue) + 1);
  Step(now + 601);
  EXPECT_EQ(ButtonAt(70).state, Off) << "the hold runs to 600 ms after its start";
  Step(now + 602);
  EXPECT_EQ(ButtonAt(70).state, On);
  EXPECT_EQ(ButtonAt(70).pressed, 0);
}

}  // namespace
