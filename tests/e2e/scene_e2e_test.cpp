// The whole program on a private display server (Xvfb, or a headless sway
// natively through Wayland), judged from screenshots: each button's block
// must equal its sheet cells composited over black (the base cell opaque,
// the overlay cell at some fade level), and that fade level is what the
// tests follow over time. Every case runs on both drivers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

#include "assets/images.h"
#include "tests/e2e/drivers.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/scene_pictures.h"

namespace {

// Partway through a fade: levels from here up read as lit, up to here as dark.
constexpr int Lit = 200;
constexpr int Dark = 60;
// Escape's release is seen in the next pass and the shutdown takes some
// 50 ms; the rest is room for a loaded machine, not a promise of the program.
constexpr int EndWaitMs = 3000;
// A screenshot shows the screen some time after it was asked for (grim's
// round trip through the compositor, up to about 40 ms on a loaded machine).
constexpr double GrabLagMs = 50.0;
// What the program must show within a few frames (a pointer moved, a fade
// settled) is waited for until this deadline, not asserted at a moment: the
// rest is room for a loaded machine, not a promise of the program.
constexpr int SettleDeadlineMs = 3000;
// Start lights again a little over 600 ms after its activation; waited for
// until this deadline.
constexpr int RelightDeadlineMs = 3000;

struct Sample {
  double atMs;  // since the reference moment
  ButtonFit fit;
};

std::string Describe(const std::vector<Sample>& samples) {
  std::string text;
  for (const auto& s : samples) {
    text += std::to_string(static_cast<int>(s.atMs)) + "ms:" + std::to_string(s.fit.level) + " ";
  }
  return text;
}

std::string ArtifactPath(const std::string& name) {
  mkdir(BB_ARTIFACT_DIR, 0755);
  return std::string(BB_ARTIFACT_DIR) + "/" + name + ".png";
}

class SceneFixture : public ::testing::Test {
 protected:
  void Begin(Driver on) {
    driver = on;
    // The images the program carries, decoded apart from its own decoder.
    ASSERT_TRUE(DecodePng(ButtonSheetImage, ButtonSheetImageSize, sheet));
    ASSERT_TRUE(DecodePng(PointerImage, PointerImageSize, pointer));
    ASSERT_EQ(sheet.width, 280);
    ASSERT_EQ(sheet.height, 144);
    for (const ButtonCells& b : SceneCells) {
      ASSERT_GE(VisiblyLitPixels(b), 200)
          << "the sheet's lit cell for " << b.name << " hardly differs from its resting cell, "
          << "so the screen cannot show its fade";
    }
    START_SESSION_OR_SKIP(session, driver, {});
    ASSERT_TRUE(WaitUntilDriven(session)) << "the loop never ran with the focus";
  }
  void TearDown() override { EndSession(session); }

  void MoveTo(int x, int y) {
    ASSERT_TRUE(MovePointerBy(session, x - pointerX, y - pointerY));
    pointerX = x;
    pointerY = y;
  }

  Image Grab() {
    Image shot;
    EXPECT_TRUE(GrabWindow(session, shot));
    return shot;
  }

  // Pixels of the block that differ clearly between the overlay at 0 and at 255.
  int VisiblyLitPixels(const ButtonCells& b) const {
    int count = 0;
    for (int j = 0; j < Cell; ++j) {
      for (int i = 0; i < Cell; ++i) {
        const std::uint8_t* t = PixelAt(sheet, b.baseX + i, b.baseY + j);
        const std::uint8_t* o =
            PixelAt(sheet, (b.overlayX + i) % sheet.width, (b.overlayY + j) % sheet.height);
        int most = 0;
        for (int c = 0; c < 3; ++c) {
          float resting = t[c] * (t[3] / 255.0f);
          float lit = o[c] * (o[3] / 255.0f) + resting * (1.0f - o[3] / 255.0f);
          most = std::max(most, static_cast<int>(std::fabs(lit - resting)));
        }
        if (most > 30) ++count;
      }
    }
    return count;
  }

  // True where the pointer image covers the screen with any opacity.
  bool UnderPointer(int x, int y) const {
    int px = x - pointerX, py = y - pointerY;
    if (px < 0 || py < 0 || px >= pointer.width || py >= pointer.height) return false;
    return PixelAt(pointer, px, py)[3] != 0;
  }

  // The block's fit, left out the rows or columns the pointer covers.
  ButtonFit FitOf(const Image& shot, int index) const {
    Box block = ButtonBlock(index);
    const bool covered =
        pointerX < block.x1 && pointerX + pointer.width > block.x0 && pointerY < block.y1;
    if (!covered) return FitButton(shot, index, block);
    Box above = block, left = block;
    above.y1 = pointerY;
    left.x1 = std::max(block.x0, pointerX);
    const bool useAbove =
        (above.y1 - above.y0) * (above.x1 - above.x0) >= (left.y1 - left.y0) * (left.x1 - left.x0);
    return FitButton(shot, index, useAbove ? above : left);
  }

  // Pixels outside the row of buttons and outside the pointer.
  int NonBlackBackground(const Image& shot) const {
    int count = 0;
    for (int y = 0; y < shot.height; ++y) {
      for (int x = 0; x < shot.width; ++x) {
        if ((y < Cell && x < 5 * Cell) || UnderPointer(x, y)) continue;
        const std::uint8_t* p = PixelAt(shot, x, y);
        if (p[0] || p[1] || p[2]) ++count;
      }
    }
    return count;
  }

  // Largest difference between the screen and the pointer image over black,
  // where the pointer lies on the background.
  int PointerError(const Image& shot) const {
    int worst = 0;
    for (int j = 0; j < pointer.height && pointerY + j < shot.height; ++j) {
      for (int i = 0; i < pointer.width && pointerX + i < shot.width; ++i) {
        int x = pointerX + i, y = pointerY + j;
        if (y < Cell && x < 5 * Cell) continue;
        const std::uint8_t* t = PixelAt(pointer, i, j);
        const std::uint8_t* s = PixelAt(shot, x, y);
        for (int c = 0; c < 3; ++c) {
          int expected = static_cast<int>(std::nearbyint(t[c] * (t[3] / 255.0f)));
          worst = std::max(worst, std::abs(expected - s[c]));
        }
      }
    }
    return worst;
  }

  std::vector<Sample> Follow(int index, double fromMs, double forMs) {
    return FollowUntil(index, fromMs, forMs, [](const Sample&) { return false; });
  }
  // Follows a button for `ms`: empty when every picture shows its own cells
  // at `atLeast` or above (lit) or, for a negative `atLeast`, at -atLeast or
  // below (dark); else the samples.
  std::string StaysFor(int index, int ms, int atLeast) {
    auto samples = Follow(index, NowMs(), ms);
    for (const Sample& s : samples) {
      const bool kept = atLeast >= 0 ? s.fit.level >= atLeast : s.fit.level <= -atLeast;
      if (!kept || s.fit.maxError > FitChannelError) return Describe(samples);
    }
    return "";
  }
  // Samples until one meets `done` (kept as the last) or forMs has passed.
  template <typename Done>
  std::vector<Sample> FollowUntil(int index, double fromMs, double forMs, Done done) {
    std::vector<Sample> samples;
    while (NowMs() - fromMs < forMs) {
      double at = NowMs() - fromMs;
      Image shot = Grab();
      samples.push_back({at, FitOf(shot, index)});
      if (done(samples.back())) break;
      SleepMs(10);
    }
    return samples;
  }

  // Grabs until a picture meets `done` or the deadline passes; the last
  // picture is left in `shot`.
  template <typename Done>
  bool GrabUntil(Image& shot, Done done, int deadlineMs = SettleDeadlineMs) {
    for (double deadline = NowMs() + deadlineMs;;) {
      shot = Grab();
      if (done(shot)) return true;
      if (NowMs() >= deadline) return false;
      SleepMs(15);
    }
  }

  // Start and Level start On: lit once their fade-in has settled.
  bool MiddleSettled(const Image& shot) const {
    return FitOf(shot, Start).level >= SettledLit && FitOf(shot, Level).level >= SettledLit;
  }
  bool PointerShown(const Image& shot) const {
    return PointerError(shot) <= 2 && NonBlackBackground(shot) == 0;
  }

  // Escape's release ends the program with 0.
  void EndWithEscape() {
    ASSERT_TRUE(HoldKey(session, "Escape"));
    ASSERT_TRUE(WaitProgram(session.program, EndWaitMs)) << "still running after Escape";
    EXPECT_EQ(session.program.exitCode, 0);
  }

  Driver driver = Driver::X11;
  Session session;
  Image sheet, pointer;
  int pointerX = 0, pointerY = 0;
};

class SceneE2e : public SceneFixture, public ::testing::WithParamInterface<Driver> {
 protected:
  void SetUp() override { Begin(GetParam()); }
};

TEST_P(SceneE2e, ButtonsStandInARowShowingTheirCellsOnBlack) {
  MoveTo(300, 100);
  Image shot;
  const bool settled =
      GrabUntil(shot, [this](const Image& s) { return MiddleSettled(s) && PointerShown(s); });
  WritePng(ArtifactPath(std::string("row_of_buttons_") + DriverName(driver)), shot);
  EXPECT_TRUE(settled) << "Start and Level did not settle lit with the pointer at (300, 100)";

  for (int index = Links; index <= Rechts; ++index) {
    SCOPED_TRACE(SceneCells[index].name);
    EXPECT_LE(FitOf(shot, index).maxError, FitChannelError);
  }
  EXPECT_LE(FitOf(shot, Stop).level, 3) << "Stop starts Off: its resting cell alone";
  EXPECT_GE(FitOf(shot, Start).level, SettledLit) << "Start starts On";
  EXPECT_GE(FitOf(shot, Level).level, SettledLit) << "Level starts On";
  EXPECT_EQ(NonBlackBackground(shot), 0);
}

TEST_P(SceneE2e, PointerIsDrawnAtItsPositionOnTop) {
  auto shown = [this](const Image& s) { return PointerShown(s); };
  MoveTo(300, 100);
  Image first;
  GrabUntil(first, shown);
  EXPECT_LE(PointerError(first), 2);

  MoveTo(450, 20);
  Image second;
  GrabUntil(second, shown);
  WritePng(ArtifactPath(std::string("pointer_moved_") + DriverName(driver)), second);
  EXPECT_LE(PointerError(second), 2);
  EXPECT_EQ(NonBlackBackground(second), 0) << "something left behind at the old place";
}

TEST_P(SceneE2e, PointerMotionIsClampedToTheScreen) {
  // Far past the bottom-right corner: the pointer stops at (599, 199), so
  // the way back starts from there, not from where the motion would lead.
  // Each motion is sent only once the one before has been taken, as the
  // screen shows: taken in one pass, two would add up before the clamping.
  MoveTo(300, 100);
  Image shot;
  ASSERT_TRUE(GrabUntil(shot, [this](const Image& s) { return PointerShown(s); }))
      << "the pointer never reached (300, 100)";
  ASSERT_TRUE(MovePointerBy(session, 3000, 2000));
  pointerX = 599;
  pointerY = 199;
  ASSERT_TRUE(GrabUntil(shot, [this](const Image& s) { return NonBlackBackground(s) == 0; }))
      << "the pointer never left (300, 100)";
  ASSERT_TRUE(MovePointerBy(session, -150, -120));
  pointerX = 599 - 150;
  pointerY = 199 - 120;
  GrabUntil(shot, [this](const Image& s) { return PointerShown(s); });
  EXPECT_LE(PointerError(shot), 2);
  EXPECT_EQ(NonBlackBackground(shot), 0) << "the pointer is not where clamping puts it";
}

TEST_P(SceneE2e, HoverLightsAButtonAndLeavingKeepsOnlyAnOnButtonLit) {
  // Level is On: lit while hovered and still lit after the pointer leaves.
  // A lit fade only rises, so once settled every later picture stays there.
  MoveTo(208, 68);
  auto onLevel = FollowUntil(Level, NowMs(), SettleDeadlineMs,
                             [](const Sample& s) { return s.fit.level >= SettledLit; });
  ASSERT_GE(onLevel.back().fit.level, SettledLit) << Describe(onLevel);
  MoveTo(300, 100);
  auto leftLevel = Follow(Level, NowMs(), 500);
  for (const Sample& s : leftLevel) EXPECT_GE(s.fit.level, SettledLit) << Describe(leftLevel);

  // Stop is Off: hovering lights it within a few frames, leaving fades it.
  MoveTo(278, 68);
  auto onStop = FollowUntil(Stop, NowMs(), SettleDeadlineMs,
                            [](const Sample& s) { return s.fit.level >= Lit; });
  ASSERT_GE(onStop.back().fit.level, Lit) << "hovering Stop never lit it: " << Describe(onStop);
  for (const Sample& s : onStop) EXPECT_LE(s.fit.maxError, FitChannelError);

  MoveTo(300, 100);
  auto leftStop = FollowUntil(Stop, NowMs(), SettleDeadlineMs,
                              [](const Sample& s) { return s.fit.level <= SettledDark; });
  EXPECT_LE(leftStop.back().fit.level, SettledDark) << Describe(leftStop);
}

TEST_P(SceneE2e, OuterButtonsBlinkWhileTheMiddleOnesStayPut) {
  MoveTo(300, 100);  // away from them: over a button its toggling pauses
  Image settled;
  ASSERT_TRUE(GrabUntil(settled, [this](const Image& s) {
    return MiddleSettled(s) && PointerShown(s);
  })) << "Start and Level did not settle lit with the pointer away";
  // They toggle every 200 ms and more and fade across the whole range in
  // some 170 ms of frames; long frames stop a fade further from its bound,
  // so they are followed until each has shown both, for 1.5 s at least.
  double from = NowMs();
  int lowest[5] = {255, 255, 255, 255, 255}, highest[5] = {0, 0, 0, 0, 0};
  auto blinked = [&] {
    return highest[Links] >= Lit && lowest[Links] <= Dark && highest[Rechts] >= Lit &&
           lowest[Rechts] <= Dark;
  };
  while (NowMs() - from < 1500 || (!blinked() && NowMs() - from < 1500 + SettleDeadlineMs)) {
    Image shot = Grab();
    for (int index = Links; index <= Rechts; ++index) {
      ButtonFit fit = FitOf(shot, index);
      EXPECT_LE(fit.maxError, FitChannelError) << SceneCells[index].name;
      lowest[index] = std::min(lowest[index], fit.level);
      highest[index] = std::max(highest[index], fit.level);
    }
    SleepMs(15);
  }
  for (int index : {Links, Rechts}) {
    SCOPED_TRACE(SceneCells[index].name);
    EXPECT_GE(highest[index], Lit);
    EXPECT_LE(lowest[index], Dark);
  }
  EXPECT_GE(lowest[Start], SettledLit);
  EXPECT_GE(lowest[Level], SettledLit);
  EXPECT_LE(highest[Stop], 3);
}

// An activated button that rests lit (Start, Level) dims at once and lights
// again only once its hold has run out: Start's 400 ms hold, which the scene
// starts, ends a little over 600 ms later; Level's own a little over 200 ms
// later. A click comes with the pointer over the button, a key with it away:
// over Level, Tab would show nothing (see InputsThatShowNothing).
struct ActivationCase {
  const char* name;
  SceneButton button;
  const char* key;  // null: a left click with the pointer over the button
  int pointerX, pointerY;
  double holdMs;  // from the activation to the hold's end
  int dimmed;     // a level it falls to, or below, while held
};
const ActivationCase ActivationCases[] = {
    // Level is dark for a shorter time: a higher mark keeps the picture
    // that shows it dimmed from being a matter of one frame.
    {"StartByClick", Start, nullptr, 138, 68, 600.0, Dark},
    {"StartBySpace", Start, "space", 300, 100, 600.0, Dark},
    {"LevelByClick", Level, nullptr, 208, 68, 200.0, 128},
    {"LevelByTab", Level, "Tab", 300, 100, 200.0, 128},
};

class ActivationE2e : public SceneFixture,
                      public ::testing::WithParamInterface<std::tuple<Driver, ActivationCase>> {
 protected:
  void SetUp() override { Begin(std::get<0>(GetParam())); }
  const ActivationCase& act() const { return std::get<1>(GetParam()); }
};

TEST_P(ActivationE2e, ARestingLitButtonDimsForItsHoldAndLightsAgain) {
  const ActivationCase& c = act();
  const int button = c.button;
  MoveTo(c.pointerX, c.pointerY);
  // A click must find the pointer over the button.
  Image before;
  ASSERT_TRUE(GrabUntil(before, [this, button](const Image& s) {
    return FitOf(s, button).level >= SettledLit && PointerShown(s);
  })) << "not lit before the activation, or the pointer not in place";

  // Taken before the input is sent: the program reads its own clock later.
  double activated;
  if (c.key == nullptr) {
    activated = NowMs();
    ASSERT_TRUE(ClickLeft(session));
  } else {
    // Acted on at its release, which a pass must see after one that saw it down.
    ASSERT_TRUE(KeyDown(session, c.key));
    SleepMs(HoldKeyMs);
    activated = NowMs();
    ASSERT_TRUE(KeyUp(session, c.key));
  }
  bool seenDim = false;
  auto samples = FollowUntil(button, activated, RelightDeadlineMs, [&seenDim, &c](const Sample& s) {
    seenDim = seenDim || s.fit.level <= c.dimmed;
    return seenDim && s.fit.level >= Lit;
  });
  std::string trace = Describe(samples);

  auto dim = std::find_if(samples.begin(), samples.end(),
                          [&c](const Sample& s) { return s.fit.level <= c.dimmed; });
  ASSERT_NE(dim, samples.end()) << "never faded out: " << trace;
  // The hold ends in the first pass more than holdMs after the program's
  // reading, which comes after `activated`; only then does the fade rise
  // again, from a settled dark level, at its speed. The screenshot that
  // shows a level may have been asked for a little earlier.
  const double earliestAboveDim = c.holdMs + (c.dimmed - SettledDark) / FadeLevelsPerMs - GrabLagMs;
  const double earliestRelit = c.holdMs + (Lit - SettledDark) / FadeLevelsPerMs - GrabLagMs;
  for (auto s = samples.begin(); s != samples.end(); ++s) {
    EXPECT_LE(s->fit.maxError, FitChannelError);
    if (s >= dim && s->atMs < earliestAboveDim) {
      EXPECT_LE(s->fit.level, c.dimmed) << "lit during its hold at " << s->atMs << " ms: " << trace;
    }
  }
  auto relit = std::find_if(dim, samples.end(), [](const Sample& s) { return s.fit.level >= Lit; });
  ASSERT_NE(relit, samples.end()) << "never lit again: " << trace;
  EXPECT_GE(relit->atMs, earliestRelit) << trace;

  EndWithEscape();
}

INSTANTIATE_TEST_SUITE_P(ByClickAndByKey, ActivationE2e,
                         ::testing::Combine(BothDrivers, ::testing::ValuesIn(ActivationCases)),
                         [](const auto& info) {
                           return std::string(DriverName(std::get<0>(info.param))) +
                                  std::get<1>(info.param).name;
                         });

// Inputs whose state changes no picture shows: Level's hotkey with the
// pointer over it (hovering keeps it fading in), a click on a hovered Stop
// (lit by the click as by the hover, and after its hold lit by the hover
// again) and Stop's hotkey with the pointer away (it turns Stop On without
// starting a fade, and the hold gives Off back).
TEST_P(SceneE2e, InputsThatShowNothing) {
  MoveTo(208, 68);  // over Level
  Image shot;
  ASSERT_TRUE(GrabUntil(shot, [this](const Image& s) {
    return FitOf(s, Level).level >= SettledLit && PointerShown(s);
  }));
  ASSERT_TRUE(HoldKey(session, "Tab"));
  EXPECT_EQ(StaysFor(Level, 700, SettledLit), "") << "Tab over Level";

  MoveTo(278, 68);  // over Stop
  ASSERT_TRUE(GrabUntil(shot, [this](const Image& s) {
    return FitOf(s, Stop).level >= SettledLit && PointerShown(s);
  })) << "hovering Stop never lit it";
  ASSERT_TRUE(ClickLeft(session));
  EXPECT_EQ(StaysFor(Stop, 700, SettledLit), "") << "a click on a hovered Stop";

  MoveTo(300, 100);
  ASSERT_TRUE(GrabUntil(shot, [this](const Image& s) {
    return FitOf(s, Stop).level <= SettledDark && PointerShown(s);
  })) << "Stop did not fade once the pointer left";
  ASSERT_TRUE(HoldKey(session, "Return"));
  EXPECT_EQ(StaysFor(Stop, 700, -SettledDark), "") << "Return with the pointer away";
}

// The "1 : 1" buttons: hovering one pauses its blinking with it lit; a
// click or its key stops the blinking for good, and it stays dark once the
// pointer is away. One is clicked and the other keyed, each way round.
struct BlinkerCase {
  const char* name;
  SceneButton clicked;
  int overX, nudgedX;  // the pointer over the clicked one, the pointer image clear of its block
  SceneButton keyed;
  const char* key;
};
const BlinkerCase BlinkerCases[] = {
    {"LeftClickedRightKeyed", Links, 68, 64, Rechts, "Shift_R"},
    {"RightClickedLeftKeyed", Rechts, 346, 342, Links, "Shift_L"},
};

class BlinkerE2e : public SceneFixture,
                   public ::testing::WithParamInterface<std::tuple<Driver, BlinkerCase>> {
 protected:
  void SetUp() override { Begin(std::get<0>(GetParam())); }
};

TEST_P(BlinkerE2e, BlinkingPausesWhileHoveredAndStopsOnceClickedOrKeyed) {
  const BlinkerCase& c = std::get<1>(GetParam());
  const int clicked = c.clicked, keyed = c.keyed;
  // Until its first toggle a blinker is Locked, which hovering does not
  // light; the pointer starts over the left one, which pauses the toggling.
  MoveTo(300, 100);
  Image shot;
  ASSERT_TRUE(GrabUntil(shot, [this, clicked](const Image& s) {
    return FitOf(s, clicked).level >= Lit;
  })) << "the one to click never blinked";
  MoveTo(c.overX, 68);
  ASSERT_TRUE(GrabUntil(shot, [this, clicked](const Image& s) {
    return FitOf(s, clicked).level >= SettledLit;
  })) << "hovering never lit it";
  EXPECT_EQ(StaysFor(clicked, 700, SettledLit), "") << "blinked while hovered";

  ASSERT_TRUE(ClickLeft(session));
  // Motion taken in the click's own pass would move the pointer before the
  // click is judged: a nudge within the button, shown, comes after it.
  MoveTo(c.nudgedX, 68);
  ASSERT_TRUE(GrabUntil(shot, [this](const Image& s) { return PointerShown(s); }));
  MoveTo(300, 100);
  ASSERT_TRUE(HoldKey(session, c.key));
  for (int index : {clicked, keyed}) {
    SCOPED_TRACE(SceneCells[index].name);
    // Each may still be lit for its 200 ms hold, then fades out.
    ASSERT_TRUE(GrabUntil(shot, [this, index](const Image& s) {
      return FitOf(s, index).level <= SettledDark;
    })) << "never settled dark";
  }
  // A blinker would light again within some 400 ms.
  EXPECT_EQ(StaysFor(clicked, 1000, -Dark), "") << "the one clicked";
  EXPECT_EQ(StaysFor(keyed, 1000, -Dark), "") << "the one keyed";
}

INSTANTIATE_TEST_SUITE_P(EachWayRound, BlinkerE2e,
                         ::testing::Combine(BothDrivers, ::testing::ValuesIn(BlinkerCases)),
                         [](const auto& info) {
                           return std::string(DriverName(std::get<0>(info.param))) +
                                  std::get<1>(info.param).name;
                         });

// The pointer starts at (0, 0), over the left "1 : 1" button, whose
// blinking waits until the pointer first leaves it. On X11 only: on Wayland
// the harness moves the pointer to learn that the program takes motion.
class SceneStartE2e : public SceneFixture {
 protected:
  void SetUp() override { Begin(Driver::X11); }
};

TEST_F(SceneStartE2e, TheLeftBlinkerWaitsUntilThePointerFirstLeavesIt) {
  // The very first frame draws the left one at the sheet's size.
  Image settled;
  ASSERT_TRUE(GrabUntil(settled, [this](const Image& s) { return MiddleSettled(s); }));
  int rechtsHighest = 0, rechtsLowest = 255;
  for (double from = NowMs(); NowMs() - from < 1000; SleepMs(15)) {
    Image shot = Grab();
    // The arrow covers the left one's columns 4 to 45: judged right of them.
    const ButtonFit links = FitButton(shot, Links, Box{46, 0, Cell, Cell});
    EXPECT_LE(links.maxError, FitChannelError);
    EXPECT_LE(links.level, 3) << "the left one blinked with the pointer over it";
    const int level = FitOf(shot, Rechts).level;
    rechtsHighest = std::max(rechtsHighest, level);
    rechtsLowest = std::min(rechtsLowest, level);
  }
  EXPECT_GE(rechtsHighest, Lit) << "the right one did not blink";
  EXPECT_LE(rechtsLowest, Dark) << "the right one did not blink";

  MoveTo(300, 100);
  Image shot;
  EXPECT_TRUE(GrabUntil(shot, [this](const Image& s) { return FitOf(s, Links).level >= Lit; }))
      << "the left one did not blink once the pointer left it";
}

// The window's close box closes nothing: the loop goes on and still takes
// input, and Escape's release ends it with 0.
TEST_P(SceneE2e, CloseRequestLeavesItRunningAndEscapeStillEndsIt) {
  ASSERT_TRUE(SendCloseRequest(session));
  SleepMs(700);
  EXPECT_TRUE(ProgramAlive(session.program));
  EXPECT_TRUE(WindowStillShown(session));

  MoveTo(300, 100);
  Image shot;
  GrabUntil(shot, [this](const Image& s) { return PointerShown(s); });
  EXPECT_LE(PointerError(shot), 2) << "no longer drawing or taking motion";

  EndWithEscape();
}

TEST_P(SceneE2e, HoldingEscapeKeepsItRunningReleasingEndsItWithZero) {
  ASSERT_TRUE(KeyDown(session, "Escape"));
  SleepMs(700);  // some forty passes see the key down
  EXPECT_TRUE(ProgramAlive(session.program)) << "ended while Escape was still down";

  ASSERT_TRUE(KeyUp(session, "Escape"));
  ASSERT_TRUE(WaitProgram(session.program, EndWaitMs)) << "still running after the release";
  EXPECT_EQ(session.program.exitCode, 0);
  EXPECT_EQ(ProgramStderr(session.program), "") << "the normal end is silent";
}

INSTANTIATE_TEST_SUITE_P(OnBothDrivers, SceneE2e, BothDrivers, DriverTestName());

}  // namespace
