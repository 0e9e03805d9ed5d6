// Another client's window takes the focus from the running program: while it
// has it, the program's pointer stays where it was, the system cursor is free,
// and no key reaches the buttons; Escape released meanwhile ends the program
// only once the focus has come back.
#include <gtest/gtest.h>

#include <string>

#include "tests/faults/support.h"

namespace {

// Right of the row of buttons only the pointer is drawn.
constexpr Box PointerArea{350, 0, 600, 200};
// Start, Level and Stop: steady while nothing acts on them (the outer two blink).
constexpr Box MiddleButtons{70, 0, 280, 70};
constexpr Box StartButton{70, 0, 140, 70};

class FocusFault : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartSession(session));
    display = session.server.display;
    SleepMs(300);  // first frames, relative pointer mode in force
    ASSERT_TRUE(MovePointerBy(display, 450, 60));
    SleepMs(400);  // Start and Level have faded in
    ASSERT_TRUE(GrabWindow(session.connection, session.window, before));
    pointerBefore = NonBlackBox(before, PointerArea);
    ASSERT_GT(pointerBefore.x1, pointerBefore.x0) << "no pointer drawn at (450, 60)";
  }
  void TearDown() override {
    CloseOtherWindow(other);
    EndSession(session);
  }

  void TakeFocusAway() {
    ASSERT_TRUE(OpenOtherWindow(display, 700, 400, 120, 80, other));
    ASSERT_TRUE(FocusWindow(display, other.window));
    SleepMs(100);  // several passes see the focus gone
  }

  Image Grab() {
    Image shot;
    EXPECT_TRUE(GrabWindow(session.connection, session.window, shot));
    return shot;
  }

  Session session;
  OtherWindow other;
  std::string display;
  Image before;
  Box pointerBefore;
};

// Where the system cursor ends up when sent to (900, 600), far outside the
// program's 600 x 200 screen.
std::string CursorSentFarAway(const std::string& display) {
  std::string location;
  EXPECT_EQ(RunTool(display, {"xdotool", "mousemove", "900", "600"}), 0);
  EXPECT_EQ(RunTool(display, {"xdotool", "getmouselocation"}, &location), 0);
  return location;
}

TEST_F(FocusFault, WithoutTheFocusThePointerStaysTheCursorIsFreeAndNoKeyActs) {
  // With the focus the cursor is kept inside the screen ...
  std::string focused = CursorSentFarAway(display);
  EXPECT_NE(focused.find("x:599 y:199"), std::string::npos) << focused;
  SleepMs(100);
  ASSERT_EQ(NonBlackBox(Grab(), PointerArea), pointerBefore) << "absolute motion moved it";

  TakeFocusAway();

  ASSERT_TRUE(MovePointerBy(display, 60, 30));
  ASSERT_TRUE(ClickLeft(display));
  ASSERT_TRUE(HoldKey(display, "space"));   // Start's hotkey
  ASSERT_TRUE(HoldKey(display, "Return"));  // Stop's hotkey
  // ... without it, it goes where it is sent.
  std::string unfocused = CursorSentFarAway(display);
  EXPECT_NE(unfocused.find("x:900 y:600"), std::string::npos) << unfocused;

  // A hotkey acting would dim Start or light Stop for more than 600 ms.
  double from = NowMs();
  while (NowMs() - from < 700) {
    Image shot = Grab();
    EXPECT_EQ(NonBlackBox(shot, PointerArea), pointerBefore) << "the pointer moved";
    EXPECT_LE(MaxDifference(shot, before, MiddleButtons), 3) << "a button changed";
    SleepMs(30);
  }
  EXPECT_TRUE(ProgramAlive(session.program));

  // Back in front, input reaches it again: motion from now on, and only that.
  ASSERT_TRUE(FocusWindow(display, session.window));
  SleepMs(100);
  ASSERT_TRUE(MovePointerBy(display, 10, 5));
  SleepMs(150);
  Box moved = NonBlackBox(Grab(), PointerArea);
  EXPECT_EQ(moved.x0, pointerBefore.x0 + 10);
  EXPECT_EQ(moved.y0, pointerBefore.y0 + 5);
  // ... and keys: the same Space now switches Start off.
  ASSERT_TRUE(HoldKey(display, "space"));
  SleepMs(300);
  EXPECT_GT(MaxDifference(Grab(), before, StartButton), 30) << "Space did not reach Start";
}

TEST_F(FocusFault, EscapeReleasedWhileUnfocusedIsSeenWhenTheFocusReturns) {
  ASSERT_TRUE(KeyDown(display, "Escape"));
  SleepMs(150);  // seen down by several keyboard snapshots
  TakeFocusAway();
  ASSERT_TRUE(KeyUp(display, "Escape"));

  SleepMs(500);
  ASSERT_TRUE(ProgramAlive(session.program)) << "Escape's release was seen without the focus";

  ASSERT_TRUE(FocusWindow(display, session.window));
  double refocused = NowMs();
  ASSERT_TRUE(WaitProgram(session.program, 1000)) << "Escape not seen after the focus returned";
  EXPECT_EQ(session.program.exitCode, 0);
  EXPECT_LT(NowMs() - refocused, 1000.0);
}

}  // namespace
