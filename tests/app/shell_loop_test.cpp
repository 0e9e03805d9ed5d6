// The frame loop pass by pass, headless: the scripted tick, keys, pointer and
// window messages stand in for the hardware.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/shell.h"
#include "buttons/buttons.h"
#include "platform/null/null_backend.h"
#include "support.h"

namespace {

constexpr int StopX = 210;  // "ButtonStop": Off at start, no reaction of the scene

class ShellLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    SelectHeadlessMode();
    HeadlessSetTick(5000);
    ASSERT_TRUE(StartShell()) << ShellFailureLine();
  }
  void TearDown() override { StopShell(); }

  bool Pass(std::uint32_t ms = 16) {
    HeadlessAdvanceTick(ms);
    return RunFramePass();
  }
};

TEST_F(ShellLoop, FirstPassHasNoDeltaLaterOnesTheTickDifference) {
  EXPECT_TRUE(RunFramePass());
  EXPECT_EQ(LastFrameDelta(), 0.0f);
  EXPECT_TRUE(Pass(16));
  EXPECT_FLOAT_EQ(LastFrameDelta(), 0.016f);
  EXPECT_TRUE(Pass(40));
  EXPECT_FLOAT_EQ(LastFrameDelta(), 0.040f);
}

TEST_F(ShellLoop, EscapeReleaseEndsTheLoopOnlyAfterThePassIsComplete) {
  HeadlessSetKey(ScanEscape, true);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Pass()) << "held Escape ended the loop";

  // The pass that sees the release also draws and takes its input.
  HeadlessSetKey(ScanEscape, false);
  HeadlessMovePointer(StopX + 10, 10);
  HeadlessQueueMessage(WindowMessage::LeftRelease);
  ClearRecordedQuads();
  EXPECT_FALSE(Pass());
  EXPECT_GT(RecordedQuadCount(), 0u) << "the last pass was not drawn";
  EXPECT_EQ(ButtonAt(StopX).state, On) << "the last pass's click never reached the scene";
}

TEST_F(ShellLoop, TakesExactlyOneWindowEventPerPass) {
  HeadlessMovePointer(StopX + 10, 10);
  HeadlessQueueMessage(WindowMessage::LeftRelease);
  HeadlessQueueMessage(WindowMessage::LeftRelease);

  ASSERT_TRUE(Pass());
  EXPECT_EQ(ButtonAt(StopX).state, On);  // the first click
  ASSERT_TRUE(Pass());
  EXPECT_EQ(ButtonAt(StopX).state, Off);  // the second, one pass later
  ASSERT_TRUE(Pass());
  EXPECT_EQ(ButtonAt(StopX).state, Off);  // nothing left
}

TEST(ShellLoopDeathTest, ALostDisplayEndsInOneLineAndExitCodeOne) {
  EXPECT_EXIT(
      {
        SelectHeadlessMode();
        if (!StartShell()) std::_Exit(2);
        RunFramePass();
        HeadlessLoseDisplay("the compositor\nended");
        RunFramePass();
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(1), "^button-bench: lost the display: the compositor ended\n$");
}

TEST_F(ShellLoop, CloseRequestEndsNothing) {
  HeadlessQueueMessage(WindowMessage::Close);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Pass());
}

}  // namespace
