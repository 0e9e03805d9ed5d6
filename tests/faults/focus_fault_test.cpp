// Another client's window takes the focus from the running program: while it
// has it, the program's pointer stays where it was, the system cursor is free,
// and no key reaches the buttons; Escape released meanwhile ends the program
// only once the focus has come back.
//
// Each step waits for the program to show that the focus has moved (its
// relative pointer mode holds the cursor or lets it go) instead of for a
// time, and the buttons are judged by the fade rules: left alone, Start and
// Level (On) only ever fade in and Stop (Off) only ever fades out.
#include <gtest/gtest.h>

#include <string>

#include "tests/faults/support.h"

namespace {

// Right of the row of buttons only the pointer is drawn.
constexpr Box PointerArea{350, 0, 600, 200};
constexpr int ShowWaitMs = 3000;  // only a loaded machine comes near it

class FocusFault : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartSession(session));
    display = session.server.display;
    ASSERT_TRUE(WaitForPointerHeld(display, true)) << "relative pointer mode never came on";
    ASSERT_TRUE(MovePointerBy(display, 450, 60));
    // Start and Level start On at level 0 and fade in: a 'before' taken
    // while Start is still near 0 cannot show it dimmed by Space later.
    // Wait for both to settle lit, and for the pointer where it was sent.
    bool settled = false;
    for (double from = NowMs(); !settled && NowMs() - from < ShowWaitMs;) {
      before = Grab();
      pointerBefore = NonBlackBox(before, PointerArea);
      settled = FitButton(before, Start).level >= SettledLit &&
                FitButton(before, Level).level >= SettledLit && pointerBefore.x0 >= 450;
      if (!settled) SleepMs(20);
    }
    ASSERT_TRUE(settled) << "Start and Level never settled lit with the pointer at (450, 60): "
                         << FitButton(before, Start).level << ", " << FitButton(before, Level).level
                         << ", pointer at x " << pointerBefore.x0;
  }
  void TearDown() override {
    CloseOtherWindow(other);
    EndSession(session);
  }

  void TakeFocusAway() {
    ASSERT_TRUE(OpenOtherWindow(display, 700, 400, 120, 80, other));
    ASSERT_TRUE(FocusWindow(display, other.window));
    ASSERT_TRUE(WaitForPointerHeld(display, false)) << "the program kept the pointer";
  }

  void GiveFocusBack() {
    ASSERT_TRUE(FocusWindow(display, session.window));
    ASSERT_TRUE(WaitForPointerHeld(display, true)) << "the program did not take the pointer";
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

TEST_F(FocusFault, WithoutTheFocusThePointerStaysTheCursorIsFreeAndNoKeyActs) {
  // WaitForPointerHeld sent the cursor far away and it stayed in the window;
  // the absolute move must not have moved the program's pointer.
  SleepMs(100);
  ASSERT_EQ(NonBlackBox(Grab(), PointerArea), pointerBefore) << "absolute motion moved it";

  TakeFocusAway();

  EXPECT_EQ(WhatInputDoes(session, 60, 30, before, PointerArea, pointerBefore), "");
  EXPECT_TRUE(ProgramAlive(session.program));

  // Back in front, input reaches it again: motion from now on, and only that.
  GiveFocusBack();
  before = Grab();
  ASSERT_EQ(NonBlackBox(before, PointerArea), pointerBefore) << "motion without the focus moved it";
  ASSERT_TRUE(MovePointerBy(display, 10, 5));
  Box moved = pointerBefore;
  for (double start = NowMs(); moved == pointerBefore && NowMs() - start < ShowWaitMs;) {
    SleepMs(20);
    moved = NonBlackBox(Grab(), PointerArea);
  }
  EXPECT_EQ(moved.x0, pointerBefore.x0 + 10);
  EXPECT_EQ(moved.y0, pointerBefore.y0 + 5);
  // ... and keys: the same Space now switches Start off, which nothing else
  // would dim.
  before = Grab();
  ASSERT_TRUE(HoldKey(display, "space"));
  std::string acted;
  for (double start = NowMs(); acted.empty() && NowMs() - start < ShowWaitMs; SleepMs(20)) {
    acted = ButtonsActedOn(before, Grab());
  }
  EXPECT_NE(acted.find("dimmed"), std::string::npos) << "Space did not reach Start: " << acted;
}

TEST_F(FocusFault, EscapeReleasedWhileUnfocusedIsSeenWhenTheFocusReturns) {
  ASSERT_TRUE(KeyDown(display, "Escape"));
  // Space pressed and released after Escape went down: once Start dims, a
  // keyboard snapshot has seen both keys down.
  ASSERT_TRUE(HoldKey(display, "space"));
  std::string acted;
  for (double start = NowMs(); acted.empty() && NowMs() - start < ShowWaitMs; SleepMs(20)) {
    acted = ButtonsActedOn(before, Grab());
  }
  ASSERT_NE(acted.find("dimmed"), std::string::npos) << "no key seen: " << acted;
  TakeFocusAway();
  ASSERT_TRUE(KeyUp(display, "Escape"));

  SleepMs(500);
  ASSERT_TRUE(ProgramAlive(session.program)) << "Escape's release was seen without the focus";

  ASSERT_TRUE(FocusWindow(display, session.window));
  ASSERT_TRUE(WaitProgram(session.program, ShowWaitMs))
      << "Escape not seen after the focus returned";
  EXPECT_EQ(session.program.exitCode, 0);
}

}  // namespace
