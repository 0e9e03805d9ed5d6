// Another client's window covers the program's window, wholly or in part,
// and goes away again: the uncovered area shows the program's picture again,
// not what lay on top of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/faults/support.h"

namespace {

// The two outer buttons blink by themselves; everything else on the screen
// (the three middle buttons at rest, the pointer, the black background) is
// steady, so it must come back exactly.
constexpr Box LeftBlinker{0, 0, 70, 70};
constexpr Box RightBlinker{280, 0, 350, 70};
constexpr Box Steady{70, 0, 600, 200};     // right of the left blinker ...
constexpr Box SteadyLeft{0, 70, 70, 200};  // ... and below it

struct Cover {
  const char* name;
  Box area;  // in the window's coordinates, which sit at (0, 0) on the screen
};

constexpr Cover Covers[] = {
    {"whole window", {0, 0, 600, 200}},
    {"middle part", {150, 50, 450, 150}},
    {"corner and beyond", {500, 150, 800, 350}},
};

class CoverFault : public ::testing::Test {
 protected:
  void TearDown() override {
    CloseOtherWindow(other);
    EndSession(session);
  }
  Session session;
  OtherWindow other;
};

TEST_F(CoverFault, UncoveredAreaShowsTheProgramsPictureAgain) {
  ASSERT_TRUE(StartSession(session));
  std::string display = session.server.display;
  SleepMs(300);
  ASSERT_TRUE(MovePointerBy(display, 420, 80));
  // Start and Level fade in, and Stop, crossed by the move, fades out again:
  // wait until the picture outside the blinkers holds still, however slowly
  // a loaded machine runs the first frames.
  Image before;
  ASSERT_TRUE(GrabScreen(display, 0, 0, 600, 200, before));
  bool steady = false;
  for (double from = NowMs(); !steady && NowMs() - from < 3000;) {
    SleepMs(150);
    Image next;
    ASSERT_TRUE(GrabScreen(display, 0, 0, 600, 200, next));
    steady = MaxDifference(next, before, Steady, RightBlinker) <= 3 &&
             MaxDifference(next, before, SteadyLeft) <= 3;
    before = next;
  }
  ASSERT_TRUE(steady) << "the picture never held still";
  // The blinking buttons in both their phases: how much white they show at most.
  int blinkerWhite[2] = {0, 0};
  for (double from = NowMs(); NowMs() - from < 600; SleepMs(20)) {
    Image shot;
    ASSERT_TRUE(GrabScreen(display, 0, 0, 600, 200, shot));
    blinkerWhite[0] = std::max(blinkerWhite[0], WhitePixels(shot, LeftBlinker));
    blinkerWhite[1] = std::max(blinkerWhite[1], WhitePixels(shot, RightBlinker));
  }

  for (const Cover& cover : Covers) {
    SCOPED_TRACE(cover.name);
    ASSERT_TRUE(OpenOtherWindow(display, cover.area.x0, cover.area.y0,
                                cover.area.x1 - cover.area.x0, cover.area.y1 - cover.area.y0,
                                other));
    SleepMs(100);
    // The screen, not the window: a grab of the window alone may come from
    // the server's backing store and show the program's picture underneath.
    Image covered;
    ASSERT_TRUE(GrabScreen(display, 0, 0, 600, 200, covered));
    Box visible{cover.area.x0, cover.area.y0, std::min(cover.area.x1, 600),
                std::min(cover.area.y1, 200)};
    int area = (visible.x1 - visible.x0) * (visible.y1 - visible.y0);
    // Without this the test could not tell a repaint from a cover never shown.
    EXPECT_EQ(WhitePixels(covered, visible), area) << "the cover is not on top";

    CloseOtherWindow(other);
    SleepMs(100);
    Image after;
    ASSERT_TRUE(GrabScreen(display, 0, 0, 600, 200, after));
    EXPECT_LE(MaxDifference(after, before, Steady, RightBlinker), 3);
    EXPECT_LE(MaxDifference(after, before, SteadyLeft), 3);
    EXPECT_LE(WhitePixels(after, LeftBlinker), blinkerWhite[0]) << "white left from the cover";
    EXPECT_LE(WhitePixels(after, RightBlinker), blinkerWhite[1]) << "white left from the cover";
  }
  EXPECT_TRUE(ProgramAlive(session.program));
  ASSERT_TRUE(HoldKey(display, "Escape"));
  ASSERT_TRUE(WaitProgram(session.program, 1000));
  EXPECT_EQ(session.program.exitCode, 0);
}

}  // namespace
