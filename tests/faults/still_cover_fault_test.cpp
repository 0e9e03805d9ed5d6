// A still picture (both blinkers stopped, the pointer on the background) is
// presented once and then not again, so nothing but the repaint of an
// exposed window can bring it back when another window covered it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tests/faults/support.h"

namespace {

constexpr Box WholeScreen{0, 0, 600, 200};
// A settled fade stops at the last step short of its bound, so a later
// frame shorter than any before it still creeps it up by less than a step
// (25 levels at 60 Hz), and that frame is presented. No channel moves by
// more than that; an area left unpainted differs by far more. Three more
// for the GPU's rounding.
constexpr int SettledCreep = 28;
// What the program shows within a few frames is waited for until this
// deadline: room for a loaded machine, not a promise.
constexpr int ShowWaitMs = 3000;

struct Cover {
  const char* name;
  Box area;  // in the window's coordinates, which sit at (0, 0) on the screen
};

constexpr Cover Covers[] = {
    {"whole window", {0, 0, 600, 200}},
    {"over the buttons", {40, 10, 320, 60}},
    {"corner and beyond", {500, 150, 800, 350}},
};

class StillCoverFault : public SwapLoggedSession {
 protected:
  void TearDown() override {
    CloseOtherWindow(other);
    SwapLoggedSession::TearDown();
  }

  Image Grab() {
    Image shot;
    EXPECT_TRUE(GrabScreen(display, 0, 0, 600, 200, shot));
    return shot;
  }

  OtherWindow other;
};

TEST_F(StillCoverFault, AStillPictureIsNotPresentedAgainAndComesBackWhenUncovered) {
  // From (0, 0), where relative mode starts it, onto the background below
  // the buttons. No move into the corner first: taken in one pass with this
  // one, the two would be summed before the clamping and leave the pointer
  // in the corner, over a button.
  ASSERT_TRUE(MovePointerBy(display, 450, 150));
  ASSERT_TRUE(HoldKey(display, "Shift_L"));
  ASSERT_TRUE(HoldKey(display, "Shift_R"));
  // Fades run out however slowly a loaded machine runs the frames.
  Image before = Grab();
  bool still = false;
  for (double from = NowMs(); !still && NowMs() - from < 5000;) {
    SleepMs(300);
    Image next = Grab();
    still = MaxDifference(next, before, WholeScreen) == 0;
    before = next;
  }
  ASSERT_TRUE(still) << "the picture never held still";
  ASSERT_NE(NonBlackBox(before, WholeScreen), Box{}) << "nothing on the screen";

  // Presented again, it would add some 30 swaps in 500 ms; a creep adds one.
  const std::size_t swapsBefore = ReadSwapLog(swapLog).size();
  SleepMs(500);
  EXPECT_LE(ReadSwapLog(swapLog).size(), swapsBefore + 1) << "a still picture was presented again";

  for (const Cover& cover : Covers) {
    SCOPED_TRACE(cover.name);
    ASSERT_TRUE(OpenOtherWindow(display, cover.area.x0, cover.area.y0,
                                cover.area.x1 - cover.area.x0, cover.area.y1 - cover.area.y0,
                                other));
    // The screen, not the window: a grab of the window alone may come from
    // the server's backing store and show the program's picture underneath.
    Box visible{cover.area.x0, cover.area.y0, std::min(cover.area.x1, 600),
                std::min(cover.area.y1, 200)};
    int area = (visible.x1 - visible.x0) * (visible.y1 - visible.y0);
    Image covered = Grab();
    for (double from = NowMs();
         PixelsOfColour(covered, visible, 0xFFFFFF) != area && NowMs() - from < ShowWaitMs;) {
      SleepMs(20);
      covered = Grab();
    }
    // Without this the test could not tell a repaint from a cover never shown.
    EXPECT_EQ(PixelsOfColour(covered, visible, 0xFFFFFF), area) << "the cover is not on top";

    CloseOtherWindow(other);
    Image after = Grab();
    for (double from = NowMs();
         MaxDifference(after, before, WholeScreen) > SettledCreep && NowMs() - from < ShowWaitMs;) {
      SleepMs(50);
      after = Grab();
    }
    EXPECT_LE(MaxDifference(after, before, WholeScreen), SettledCreep);
  }
  EXPECT_TRUE(ProgramAlive(session.program));
  ASSERT_TRUE(HoldKey(display, "Escape"));
  ASSERT_TRUE(WaitProgram(session.program, ShowWaitMs));
  EXPECT_EQ(session.program.exitCode, 0);
}

}  // namespace
