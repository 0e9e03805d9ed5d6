// Starting and releasing the services, window and screen checks, and the
// tick counter.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/testing.h"
#include "support.h"

namespace {

TEST(Services, StartAndReleaseManyTimes) {
  SelectHeadlessMode();
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(InitRuntimeServices(), 1) << "round " << round;
    RegisterPngDecoder();
    StartSpriteService();
    StartQuadService();
    StartKeyboardService();
    StartMouseService();
    ASSERT_EQ(OpenMainWindow(0, 0, 0, 600, 200, "inlcude test"), 1) << PlatformError();
    ASSERT_EQ(OpenWindowScreen(MainWindowHandle(0), 0, 0, 600, 200), 1) << PlatformError();
    int sprite = CreateBlankSprite(AnyId, 4, 4, 12);
    EXPECT_EQ(sprite, 1) << "ids start afresh";
    EXPECT_NE(CreateQuad(AnyId, sprite), 0);
    FreeRuntimeServices();
    EXPECT_EQ(SpriteExists(sprite), 0) << "the sprite service released its sprites";
    EXPECT_EQ(MainWindowHandle(0), 0);
    FreeRuntimeServices();  // twice: nothing the second time
  }
}

TEST(Services, ReleasingServicesNeverStartedDoesNothing) {
  SelectHeadlessMode();
  FreeRuntimeServices();
  ASSERT_EQ(InitRuntimeServices(), 1);
  FreeRuntimeServices();
  EXPECT_EQ(InitRuntimeServices(), 1);
  FreeRuntimeServices();
}

TEST(Services, WindowAndScreenNeedTheirPredecessors) {
  SelectHeadlessMode();
  EXPECT_EQ(OpenMainWindow(0, 0, 0, 600, 200, "t"), 0) << "no base services yet";
  ASSERT_EQ(InitRuntimeServices(), 1);
  EXPECT_EQ(OpenWindowScreen(MainWindowHandle(0), 0, 0, 600, 200), 0) << "no window yet";
  EXPECT_STRNE(PlatformError(), "");
  EXPECT_EQ(PresentFrame(), 0);
  EXPECT_EQ(OpenMainWindow(1, 0, 0, 600, 200, "t"), 0) << "only window 0";
  ASSERT_EQ(OpenMainWindow(0, 0, 0, 600, 200, "t"), 1);
  EXPECT_EQ(OpenWindowScreen(MainWindowHandle(0) + 1, 0, 0, 600, 200), 0) << "wrong handle";
  EXPECT_EQ(OpenWindowScreen(MainWindowHandle(0), 0, 0, 600, 200), 1);
  EXPECT_EQ(PresentFrame(), 1);
  FreeRuntimeServices();
}

// A screen is as large as the device shows, no larger: the null device's
// limit is its largest texture side, which a test sets.
TEST(Services, ScreensAreLimitedByTheDevice) {
  struct Case {
    int deviceSide, width, height;
    int opened;
  };
  const Case cases[] = {
      {100, 100, 100, 1},
      {100, 101, 50, 0},
      {100, 50, 101, 0},
      {30000, 20000, 10, 1},  // past the 16384 once allowed, where the device shows it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " on " << c.deviceSide);
    SelectHeadlessMode();
    ASSERT_EQ(InitRuntimeServices(), 1);
    ASSERT_EQ(OpenMainWindow(0, 0, 0, 600, 200, "t"), 1);
    SetDeviceTextureLimit(c.deviceSide);
    EXPECT_EQ(OpenWindowScreen(MainWindowHandle(0), 0, 0, c.width, c.height), c.opened);
    if (c.opened == 0) {
      EXPECT_STRNE(PlatformError(), "");
    }
    FreeRuntimeServices();
  }
}

// The display lost for good: the program's handler runs and must not return;
// one that returns, or none, gets the platform's own line and exit code 1.
// The loss is found by the pump every poll and window event starts with.
[[noreturn]] void EndWithThree(const char* reason) {
  std::fprintf(stderr, "handled: %s\n", reason);
  std::_Exit(3);
}
void ReturnAtOnce(const char*) {}

TEST(DisplayLostDeathTest, EndsThroughTheHandlerOrWithThePlatformsLine) {
  struct Case {
    DisplayLostHandler handler;
    int (*poll)();
    int exitCode;
    const char* line;
  };
  const Case cases[] = {
      {EndWithThree, PollKeyboard, 3, "^handled: gone\n$"},
      {ReturnAtOnce, PollMouse, 1, "^lost the display: gone\n$"},
      {nullptr, NextWindowEvent, 1, "^lost the display: gone\n$"},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          ASSERT_NO_FATAL_FAILURE(StartHeadlessPlatform());
          SetDisplayLostHandler(c.handler);
          HeadlessLoseDisplay("gone");
          c.poll();
          std::fputs("lived on\n", stderr);
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(c.exitCode), c.line);
  }
  SetDisplayLostHandler(nullptr);
}

TEST(TickCount, ScriptedTickWrapsAt32Bits) {
  SelectHeadlessMode();
  ASSERT_EQ(InitRuntimeServices(), 1);
  EXPECT_EQ(TickCount(), 0u);
  HeadlessSetTick(0xFFFFFFF0u);
  HeadlessAdvanceTick(0x20);
  EXPECT_EQ(TickCount(), 0x10u);
  FreeRuntimeServices();
  EXPECT_EQ(TickCount(), 0u) << "FreeRuntimeServices resets the script";
}

TEST(TickCount, RealClockAdvancesInMilliseconds) {
  SelectHeadlessMode();
  ASSERT_EQ(InitRuntimeServices(), 1);
  HeadlessUseRealClock(true);
  const std::uint32_t before = TickCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const std::uint32_t elapsed = TickCount() - before;
  EXPECT_GE(elapsed, 30u);
  EXPECT_LT(elapsed, 10000u) << "milliseconds, not a finer unit";
  FreeRuntimeServices();
}

}  // namespace
