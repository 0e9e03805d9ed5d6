// Focus on Wayland: another client's window takes the focus from the running
// program and it is given back, as the X11 fault test does on Xvfb. While the
// other window has it, the program's pointer stays, the seat's cursor is free
// to go where it is sent (onto the other window) and no key or click acts;
// once it is back, motion and keys act again, the cursor is held, and an
// Escape released meanwhile ends the program only then.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/drivers.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/scene_pictures.h"

namespace {

// Right of the row of buttons only the pointer is drawn.
constexpr Box PointerArea{350, 0, 600, 200};
constexpr Box StartButton{70, 0, 140, 70};
// A settled fade may still creep by one step (25 of 255 at 60 Hz) on a
// shorter frame, which moves no channel by more than that; a hotkey acting
// moves Start or Stop by far more. Three more for the GPU's rounding.
constexpr int SettledCreep = 28;
// What the program shows within a few frames is waited for until this
// deadline: the rest is room for a loaded machine, not a promise.
constexpr int SettleDeadlineMs = 3000;

class WaylandFocusE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    START_SESSION_OR_SKIP(session, Driver::Wayland, {});
    ASSERT_TRUE(WaitUntilDriven(session)) << "the loop never ran with the focus";
    ASSERT_TRUE(MovePointerBy(session, 450, 60));
    // Start and Level start On: wait for their fade-in to settle, and for
    // the pointer to show where it was sent.
    bool settled = false;
    for (double deadline = NowMs() + SettleDeadlineMs; !settled && NowMs() < deadline;) {
      ASSERT_TRUE(GrabWindow(session, before));
      pointerBefore = NonBlackBox(before, PointerArea);
      settled = FitButton(before, Start).level >= SettledLit &&
                FitButton(before, Level).level >= SettledLit && pointerBefore.x0 >= 450;
      if (!settled) SleepMs(20);
    }
    ASSERT_TRUE(settled) << "Start and Level never settled lit with the pointer at (450, 60)";
  }
  void TearDown() override {
    CloseWlOtherWindow(other);
    EndSession(session);
  }

  // bb-wlwindow's window at (700, 400): sway gives a new window the focus.
  void TakeFocusAway() {
    ASSERT_TRUE(OpenWlOtherWindow(session.compositor, 120, 80, other))
        << "the other window did not show";
    SwayWindow w;
    double deadline = NowMs() + 2000;
    while (!(FindSwayWindow(session.compositor, OtherWindowTitle, w) && w.focused) &&
           NowMs() < deadline) {
      SleepMs(10);
    }
    ASSERT_TRUE(w.focused) << "the other window did not take the focus";
    SleepMs(100);  // several passes see the focus gone
  }

  Image Grab() {
    Image shot;
    EXPECT_TRUE(GrabWindow(session, shot));
    return shot;
  }

  Session session;
  WlOtherWindow other;
  Image before;
  Box pointerBefore{};
};

// The seat's cursor sent onto the other window's middle, (760, 440), far
// outside the program's window. While the pointer is locked sway turns such
// a jump into relative motion for the program, as it would a tablet's.
bool SendCursorOntoTheOtherWindow(Session& session) {
  return SendInput(session.compositor, "abs 760 440 1280 720");
}

TEST_F(WaylandFocusE2e, WithoutTheFocusThePointerStaysTheCursorIsFreeAndNoKeyActs) {
  TakeFocusAway();
  // Without the focus the cursor goes where it is sent ...
  ASSERT_TRUE(SendCursorOntoTheOtherWindow(session));
  EXPECT_TRUE(WaitWlOtherLine(other, "enter", 1000)) << "the cursor did not reach the other window";
  // ... and motion, a click (there: a click on the program's window would
  // hand it the focus back, as on any Wayland desktop) and its hotkeys
  // reach the other window only.
  EXPECT_EQ(WhatInputDoes(session, 20, 10, before, PointerArea, pointerBefore), "");
  EXPECT_TRUE(ProgramAlive(session.program));

  // Back in front, with the cursor over it again, input reaches it: motion
  // from now on, and only that ...
  ASSERT_TRUE(FocusSwayWindow(session.compositor, WindowTitle));
  ASSERT_TRUE(SendInput(session.compositor, "abs 300 100 1280 720"));
  EXPECT_TRUE(WaitWlOtherLine(other, "leave", 1000));
  SleepMs(300);  // the lock taken again once the cursor is over the window
  ASSERT_TRUE(MovePointerBy(session, 10, 5));
  const Box expected{pointerBefore.x0 + 10, pointerBefore.y0 + 5, 0, 0};
  Box moved{};
  for (double deadline = NowMs() + SettleDeadlineMs; NowMs() < deadline;) {
    moved = NonBlackBox(Grab(), PointerArea);
    if (moved.x0 == expected.x0 && moved.y0 == expected.y0) break;
    SleepMs(20);
  }
  EXPECT_EQ(moved.x0, expected.x0);
  EXPECT_EQ(moved.y0, expected.y0);
  // ... and keys: the same Space now switches Start off.
  ASSERT_TRUE(HoldKey(session, "space"));
  int changed = 0;
  for (double deadline = NowMs() + SettleDeadlineMs;
       changed <= 3 * SettledCreep && NowMs() < deadline;) {
    changed = MaxDifference(Grab(), before, StartButton);
    SleepMs(20);
  }
  EXPECT_GT(changed, 3 * SettledCreep) << "Space did not reach Start";

  // With the focus the cursor is held inside the window: sent away, it does
  // not reach the other window.
  ASSERT_TRUE(SendCursorOntoTheOtherWindow(session));
  EXPECT_FALSE(WaitWlOtherLine(other, "enter", 300)) << "the cursor left the focused window";
}

TEST_F(WaylandFocusE2e, EscapeReleasedWhileUnfocusedIsSeenWhenTheFocusReturns) {
  ASSERT_TRUE(KeyDown(session, "Escape"));
  SleepMs(HoldKeyMs);  // down across a pass
  TakeFocusAway();
  ASSERT_TRUE(KeyUp(session, "Escape"));

  SleepMs(500);
  ASSERT_TRUE(ProgramAlive(session.program)) << "Escape's release was seen without the focus";

  // The focus command alone: waiting to see the window focused would race
  // the program's end, which takes its window away.
  ASSERT_EQ(
      SwayMsg(session.compositor, {"[con_id=" + std::to_string(session.window) + "]", "focus"}), 0);
  // Seen in the next pass; the rest is room for a loaded machine.
  ASSERT_TRUE(WaitProgram(session.program, 3000)) << "Escape not seen after the focus returned";
  EXPECT_EQ(session.program.exitCode, 0);
}

}  // namespace
