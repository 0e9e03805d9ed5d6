// Frames drawn and shown only where they changed, judged from outside on
// both drivers: after the pointer has swept the window nothing of it stays
// behind anywhere but where it rests, and after another window has covered
// the program's and gone the whole picture is back (on X11 the window's
// pixels are lost under a cover and come back from the kept back buffer; on
// Wayland the compositor keeps the program's buffer).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/faults/support.h"

namespace {

// Below the row of buttons only the pointer is drawn, on black.
constexpr Box BelowTheRow{0, 70, 600, 200};
// Where the pointer is parked, below the row.
constexpr int RestX = 450, RestY = 85;
// What the program shows within a few frames is waited for until this
// deadline: the rest is room for a loaded machine, not a promise.
constexpr int SettleDeadlineMs = 3000;

class DamageFault : public ::testing::TestWithParam<Driver> {
 protected:
  void SetUp() override {
    std::string whyNot;
    bool serverMissing = false;
    if (!StartSession(session, GetParam(), {}, &whyNot, &serverMissing)) {
      if (serverMissing && GetParam() == Driver::Wayland) GTEST_SKIP() << whyNot;
      FAIL() << whyNot;
    }
    // WaitUntilDriven leaves the pointer at (0, 0) on both drivers.
    ASSERT_TRUE(WaitUntilDriven(session)) << "the loop never ran with the focus";
  }
  void TearDown() override {
    CloseOtherWindow(xCover);
    CloseWlOtherWindow(wlCover);
    EndSession(session);
  }

  // Empty when the pointer shows alone at its rest below the row and every
  // button's block shows its own cells; else what is wrong.
  std::string WrongWithPicture(const Image& shot) {
    std::string wrong;
    const Box seen = NonBlackBox(shot, BelowTheRow);
    if (!(seen == pointerAtRest)) {
      std::ostringstream box, want;
      PrintTo(seen, &box);
      PrintTo(pointerAtRest, &want);
      wrong += "below the row " + box.str() + " shows, not the pointer at rest alone, " +
               want.str() + "; ";
    }
    for (int button = Links; button < SceneButtonCount; ++button) {
      const ButtonFit fit = FitButton(shot, button);
      if (fit.maxError > FitChannelError) {
        wrong += std::string(SceneCells[button].name) + " is not its cells (error " +
                 std::to_string(fit.maxError) + "); ";
      }
    }
    return wrong;
  }

  // Waits for the picture to be right; what was wrong with the last one.
  std::string WaitForWholePicture() {
    std::string wrong = "no picture grabbed";
    for (double deadline = NowMs() + SettleDeadlineMs; NowMs() < deadline;) {
      Image shot;
      if (GrabWindow(session, shot)) {
        wrong = WrongWithPicture(shot);
        if (wrong.empty()) return wrong;
      }
      SleepMs(30);
    }
    return wrong;
  }

  // From (0, 0) to the rest in steps, then what the pointer fills there.
  void Rest() {
    for (int i = 0; i < 9; ++i) ASSERT_NO_FATAL_FAILURE(Move(RestX / 9, 0));
    ASSERT_NO_FATAL_FAILURE(Move(0, RestY));
    for (double deadline = NowMs() + SettleDeadlineMs; NowMs() < deadline;) {
      Image shot;
      ASSERT_TRUE(GrabWindow(session, shot));
      pointerAtRest = NonBlackBox(shot, BelowTheRow);
      if (pointerAtRest.x0 >= RestX && pointerAtRest.y0 >= RestY) return;
      SleepMs(20);
    }
    FAIL() << "the pointer never showed at its rest";
  }

  // Motion, each step shown for a couple of frames when the machine keeps
  // up. A pass can take longer than that, and the motion sent meanwhile is
  // summed before the screen's clamping: so no step here leaves the screen,
  // and where the pointer ends does not depend on the passes between.
  void Move(int dx, int dy) {
    ASSERT_TRUE(MovePointerBy(session, dx, dy));
    SleepMs(40);
  }

  Session session;
  Box pointerAtRest;
  OtherWindow xCover;
  WlOtherWindow wlCover;
};

TEST_P(DamageFault, NoTrailStaysAfterThePointerSweepsTheWindow) {
  ASSERT_NO_FATAL_FAILURE(Rest());
  ASSERT_NO_FATAL_FAILURE(Move(-RestX, -RestY));  // to (0, 0)
  // Over the row, down, along two lines across the whole width, then to rest.
  for (int i = 0; i < 12; ++i) ASSERT_NO_FATAL_FAILURE(Move(45, 0));
  ASSERT_NO_FATAL_FAILURE(Move(0, 90));
  for (int i = 0; i < 12; ++i) ASSERT_NO_FATAL_FAILURE(Move(-45, 0));
  ASSERT_NO_FATAL_FAILURE(Move(0, 60));
  for (int i = 0; i < 12; ++i) ASSERT_NO_FATAL_FAILURE(Move(45, 0));
  ASSERT_NO_FATAL_FAILURE(Move(RestX - 540, RestY - 150));
  EXPECT_EQ(WaitForWholePicture(), "");
}

TEST_P(DamageFault, TheWholePictureIsBackAfterACover) {
  ASSERT_NO_FATAL_FAILURE(Rest());
  ASSERT_EQ(WaitForWholePicture(), "") << "before the cover";
  if (GetParam() == Driver::X11) {
    ASSERT_TRUE(OpenOtherWindow(session.server.display, 0, 0, 600, 200, xCover, 0xFF00FF));
  } else {
    ASSERT_TRUE(OpenWlOtherWindow(session.compositor, 600, 200, wlCover));
    ASSERT_EQ(SwayMsg(session.compositor, {std::string("[title=\"^") + OtherWindowTitle + "$\"]",
                                           "move", "position", "0", "0"}),
              0);
  }
  SleepMs(300);  // several frames presented under the cover
  Image covered;
  if (GetParam() == Driver::X11) {
    ASSERT_TRUE(GrabScreen(session.server.display, 0, 0, 600, 200, covered));
    EXPECT_GT(PixelsOfColour(covered, {0, 0, 600, 200}, 0xFF00FF), 600 * 100) << "no cover showed";
  } else {
    ASSERT_TRUE(GrabScreenArea(session.compositor, 0, 0, 600, 200, covered));
    EXPECT_GT(PixelsOfColour(covered, {0, 0, 600, 200}, 0xFFFFFF), 600 * 100) << "no cover showed";
  }
  CloseOtherWindow(xCover);
  CloseWlOtherWindow(wlCover);
  EXPECT_EQ(WaitForWholePicture(), "");
}

INSTANTIATE_TEST_SUITE_P(OnBothDrivers, DamageFault,
                         ::testing::Values(Driver::X11, Driver::Wayland),
                         [](const auto& info) { return std::string(DriverName(info.param)); });

}  // namespace
