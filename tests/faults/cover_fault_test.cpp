// Another client's window covers the program's window, wholly or in part,
// and goes away again: the uncovered area shows the program's picture again,
// not what lay on top of it.
//
// Judged from what the program must show, not from a picture that merely
// looked settled: the fades stop at the last step below their bound, so a
// later, shorter frame can still move a button by up to one step.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/faults/support.h"

namespace {

constexpr Box Screen{0, 0, 600, 200};
// Right of and below the row of buttons only the black background and the
// pointer are drawn; with the pointer at rest neither changes by a bit.
constexpr Box BelowTheRow{0, 70, 600, 200};
// A colour the scene never shows (checked on its picture): whatever the
// cover leaves behind shows as exactly this colour.
constexpr std::uint32_t CoverColour = 0xFF00FF;
constexpr int RepaintWaitMs = 3000;  // only a loaded machine comes near it

struct Cover {
  const char* name;
  Box area;  // in the window's coordinates, which sit at (0, 0) on the screen
};

constexpr Cover Covers[] = {
    {"whole window", {0, 0, 600, 200}},
    {"middle part", {150, 50, 450, 150}},
    {"corner and beyond", {500, 150, 800, 350}},
};

// What may change in the picture while nothing acts on the program: Start
// and Level are On and only fade in, Stop is Off and only fades out, the two
// outer buttons blink and may show any level of their own cells. An empty
// text when `shot` is such a picture, else what is wrong with it.
std::string Mismatch(const Image& shot, const Image& before,
                     const ButtonFit (&was)[SceneButtonCount]) {
  std::string wrong;
  if (int left = PixelsOfColour(shot, Screen, CoverColour); left > 0) {
    wrong += std::to_string(left) + " pixels of the cover left; ";
  }
  if (int d = MaxDifference(shot, before, Screen, ButtonRow); d > 0) {
    wrong += "background or pointer differs by " + std::to_string(d) + "; ";
  }
  for (int button = Links; button < SceneButtonCount; ++button) {
    ButtonFit fit = FitButton(shot, button);
    std::string name = SceneCells[button].name;
    if (fit.maxError > FitChannelError) {
      wrong += name + " is not its cells (error " + std::to_string(fit.maxError) + "); ";
    }
    if ((button == Start || button == Level) && fit.level < was[button].level - FitLevelError) {
      wrong += name + " dimmed from " + std::to_string(was[button].level) + " to " +
               std::to_string(fit.level) + "; ";
    }
    if (button == Stop && fit.level > was[button].level + FitLevelError) {
      wrong += name + " lit from " + std::to_string(was[button].level) + " to " +
               std::to_string(fit.level) + "; ";
    }
  }
  return wrong;
}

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
  ASSERT_TRUE(WaitForPointerHeld(display, true)) << "relative pointer mode never came on";
  // The pointer, moved from (0, 0) to (420, 80), right of the row and below
  // it, comes to rest there; from then on nothing acts on the buttons.
  ASSERT_TRUE(MovePointerBy(display, 420, 80));
  Image before;
  bool atRest = false;
  for (double from = NowMs(); !atRest && NowMs() - from < RepaintWaitMs; SleepMs(20)) {
    ASSERT_TRUE(GrabScreen(display, 0, 0, 600, 200, before));
    atRest = NonBlackBox(before, BelowTheRow).x0 >= 420;
  }
  ASSERT_TRUE(atRest) << "the pointer never reached (420, 80)";

  for (const Cover& cover : Covers) {
    SCOPED_TRACE(cover.name);
    // The latest picture is the reference: the rules bound every later one
    // by it, however far the fades had come.
    ASSERT_TRUE(GrabScreen(display, 0, 0, 600, 200, before));
    ASSERT_EQ(PixelsOfColour(before, Screen, CoverColour), 0) << "the scene shows its colour";
    ButtonFit was[SceneButtonCount];
    for (int button = Links; button < SceneButtonCount; ++button) {
      was[button] = FitButton(before, button);
      ASSERT_LE(was[button].maxError, FitChannelError) << SceneCells[button].name;
    }
    ASSERT_TRUE(OpenOtherWindow(display, cover.area.x0, cover.area.y0,
                                cover.area.x1 - cover.area.x0, cover.area.y1 - cover.area.y0, other,
                                CoverColour));
    // The screen, not the window: a grab of the window alone may come from
    // the server's backing store and show the program's picture underneath.
    Box visible{cover.area.x0, cover.area.y0, std::min(cover.area.x1, 600),
                std::min(cover.area.y1, 200)};
    int area = (visible.x1 - visible.x0) * (visible.y1 - visible.y0);
    int shown = 0;
    for (double from = NowMs(); shown != area && NowMs() - from < RepaintWaitMs; SleepMs(20)) {
      Image covered;
      ASSERT_TRUE(GrabScreen(display, 0, 0, 600, 200, covered));
      shown = PixelsOfColour(covered, visible, CoverColour);
    }
    // Without this the test could not tell a repaint from a cover never shown.
    ASSERT_EQ(shown, area) << "the cover is not on top";

    CloseOtherWindow(other);
    std::string wrong = "no picture";
    for (double from = NowMs(); !wrong.empty() && NowMs() - from < RepaintWaitMs; SleepMs(20)) {
      Image after;
      ASSERT_TRUE(GrabScreen(display, 0, 0, 600, 200, after));
      wrong = Mismatch(after, before, was);
    }
    EXPECT_EQ(wrong, "") << "not the program's picture " << RepaintWaitMs << " ms after";
  }
  EXPECT_TRUE(ProgramAlive(session.program));
  ASSERT_TRUE(HoldKey(display, "Escape"));
  ASSERT_TRUE(WaitProgram(session.program, 3000));
  EXPECT_EQ(session.program.exitCode, 0);
}

}  // namespace
