// The program's window under what real desktops do to it: on X11 under i3
// and under openbox, resized by another client, fullscreen, floating and
// tiled, maximised; on sway resized, tiled, fullscreen, its output rescaled,
// moved to a second output and back. After every act the program still
// runs and shows what a fresh run shows in the same state (the 600 x 200
// screen at the window's top-left, black around it in a larger window, its
// top-left part in a smaller one), the arrow where it was: nothing but
// relative motion moves it. At the end standard error is empty and
// Escape's release ends the program with 0.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/drivers.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/scene_pictures.h"

namespace {

constexpr int ScreenWidth = 600, ScreenHeight = 200;
// The arrow rests here, below the button row and inside every window size
// the cases make (a 300 x 100 window shows its top).
constexpr int PointerX = 200, PointerY = 75;
// What the program must show after an act (a window manager's configure, a
// compositor's new size) is waited for until this deadline: room for a
// loaded machine, not a promise of the program.
constexpr int SettleDeadlineMs = 5000;
constexpr int EndWaitMs = 3000;

std::string ArtifactPath(std::string name) {
  std::replace(name.begin(), name.end(), ' ', '-');
  mkdir(BB_ARTIFACT_DIR, 0755);
  return std::string(BB_ARTIFACT_DIR) + "/desktop-" + name + ".png";
}

using Act = std::function<bool(Session&)>;

struct Step {
  const char* what;
  Act act;
  bool judgePicture = true;  // false where grabs scale the picture (an output at scale 2)
};

struct DesktopCase {
  const char* name;
  Driver driver;
  WindowManager wm;
  std::vector<Step> steps;
};

void PrintTo(const DesktopCase& c, std::ostream* os) {
  *os << c.name;
}

// The client area as shown now, at whatever size and place it has. On
// Wayland also where sway shows a surface that kept its size in a container
// made larger (centred in it; `centred` empty otherwise): SDL keeps a fixed
// size window's size on a floating resize.
bool GrabCurrent(Session& session, Image& shot, Image* centred = nullptr) {
  if (centred) *centred = Image{};
  if (session.driver == Driver::X11) return GrabWindow(session, shot);
  SwayWindow w;
  if (!FindSwayWindow(session.compositor, WindowTitle, w) ||
      !GrabScreenArea(session.compositor, w.x, w.y, w.width, w.height, shot)) {
    return false;
  }
  if (centred && (w.surfaceX != w.x || w.surfaceY != w.y)) {
    return GrabScreenArea(session.compositor, w.surfaceX, w.surfaceY, w.surfaceWidth,
                          w.surfaceHeight, *centred);
  }
  return true;
}

// A settled lit or dark fade, or neither (-1: on its way).
int FadeClass(const ButtonFit& fit) {
  if (fit.maxError > FitChannelError) return -1;
  if (fit.level >= SettledLit) return 1;
  if (fit.level <= SettledDark) return 0;
  return -1;
}

// Empty when `shot` shows what `fresh` shows: the part of the screen the
// window holds exactly, but for the buttons, each of which shows its own
// cells in the same settled fade (a fade settles within a step of its bound,
// which differs run by run); and black wherever a larger window reaches
// past the screen.
std::string HowItDiffers(const Image& shot, const Image& fresh) {
  std::ostringstream why;
  const int width = std::min(shot.width, ScreenWidth), height = std::min(shot.height, ScreenHeight);
  if (int d = MaxDifference(shot, fresh, Box{0, 0, width, height}, ButtonRow); d != 0) {
    why << "the screen's part of " << shot.width << " x " << shot.height
        << " differs from a fresh run's by up to " << d << "; ";
  }
  for (int b = 0; b < SceneButtonCount; ++b) {
    const Box block = ButtonBlock(b);
    if (block.x1 > width || block.y1 > height) continue;
    const int seen = FadeClass(FitButton(shot, b)), wanted = FadeClass(FitButton(fresh, b));
    if (seen != wanted) why << SceneCells[b].name << " is not as in a fresh run; ";
  }
  const bool blackRight = shot.width <= ScreenWidth ||
                          NonBlackBox(shot, Box{ScreenWidth, 0, shot.width, shot.height}) == Box{};
  const bool blackBelow = shot.height <= ScreenHeight ||
                          NonBlackBox(shot, Box{0, ScreenHeight, shot.width, shot.height}) == Box{};
  if (!blackRight || !blackBelow) why << "not black around the screen; ";
  return why.str();
}

// Brings a fresh session to the one state every case compares: the arrow at
// (PointerX, PointerY), both "1 : 1" buttons stopped by their hotkeys (which
// leaves them Off once their hold ends), every fade settled.
bool BringToRest(Session& session, Image& rest) {
  // Into the corner first, then out of it a few passes later: motion within
  // one pass is summed before it is clamped.
  if (!WaitUntilDriven(session) || !MovePointerBy(session, -2000, -2000)) return false;
  SleepMs(200);
  if (!MovePointerBy(session, PointerX, PointerY) || !HoldKey(session, "Shift_L") ||
      !HoldKey(session, "Shift_R")) {
    return false;
  }
  // The hold ends 200 ms after the key, and a fade takes about 170 ms.
  SleepMs(400);
  for (double deadline = NowMs() + SettleDeadlineMs; NowMs() < deadline; SleepMs(50)) {
    if (!GrabCurrent(session, rest)) continue;
    bool settled = !(NonBlackBox(rest, Box{0, 70, ScreenWidth, ScreenHeight}) == Box{});
    for (int b = 0; b < SceneButtonCount; ++b)
      settled = settled && FadeClass(FitButton(rest, b)) >= 0;
    if (settled) return true;
  }
  return false;
}

// Waits until the window's size has held for GeometryHoldMs (a window
// manager or compositor answers an act some time after it), then until the
// window shows what `fresh` shows; the last difference seen otherwise.
constexpr int GeometryHoldMs = 400;
std::string WaitForPicture(Session& session, const Image& fresh, const std::string& artifact) {
  std::string why = "no grab";
  Image last;
  int width = -1, height = -1;
  double heldFrom = NowMs();
  for (double deadline = NowMs() + SettleDeadlineMs; NowMs() < deadline; SleepMs(50)) {
    Image shot, centred;
    if (!GrabCurrent(session, shot, &centred)) continue;
    if (shot.width != width || shot.height != height) {
      width = shot.width;
      height = shot.height;
      heldFrom = NowMs();
    }
    if (NowMs() - heldFrom < GeometryHoldMs) continue;
    why = HowItDiffers(shot, fresh);
    if (why.empty() || (centred.width > 0 && HowItDiffers(centred, fresh).empty())) return "";
    last = shot;
  }
  WritePng(ArtifactPath(artifact), last);
  return why + "(the last grab: " + ArtifactPath(artifact) + ")";
}

// The acts.
Act Resize(int width, int height) {
  return [=](Session& s) {
    if (s.driver == Driver::X11) return ResizeWindow(s.server.display, s.window, width, height);
    return SwayMsg(s.compositor, {"[title=\"^inlcude test$\"]", "resize", "set",
                                  std::to_string(width), std::to_string(height)}) == 0;
  };
}
Act Fullscreen(bool on) {
  return [=](Session& s) {
    if (s.driver == Driver::X11) return SetFullscreen(s.connection, s.window, on);
    return SwayMsg(s.compositor,
                   {"[title=\"^inlcude test$\"]", "fullscreen", on ? "enable" : "disable"}) == 0;
  };
}
Act Maximise(bool on) {
  return [=](Session& s) { return SetMaximised(s.connection, s.window, on); };
}
Act Floating(bool on) {
  return [=](Session& s) {
    if (s.driver == Driver::X11) {
      return I3Msg(s.wm, {"[title=\"^inlcude test$\"]", "floating", on ? "enable" : "disable"}) ==
             0;
    }
    return SwayMsg(s.compositor,
                   {"[title=\"^inlcude test$\"]", "floating", on ? "enable" : "disable"}) == 0;
  };
}
Act Sway(std::vector<std::string> args) {
  return [=](Session& s) { return SwayMsg(s.compositor, args) == 0; };
}
Act MoveToOutput(const char* output) {
  return Sway({"[title=\"^inlcude test$\"]", "move", "container", "to", "output", output});
}

const std::vector<Step> ResizedByAnotherClient = {
    {"1 px higher", Resize(600, 201)},  {"1 px wider", Resize(601, 200)},
    {"much larger", Resize(1200, 400)}, {"smaller", Resize(300, 100)},
    {"back", Resize(600, 200)},
};
const std::vector<Step> FullscreenOnOff = {{"fullscreen", Fullscreen(true)},
                                           {"not fullscreen", Fullscreen(false)}};
const std::vector<Step> MaximisedAndBack = {{"maximised", Maximise(true)},
                                            {"not maximised", Maximise(false)}};
const std::vector<Step> TiledAndFloating = {{"tiled", Floating(false)},
                                            {"floating", Floating(true)}};

const DesktopCase Cases[] = {
    {"I3ResizedByAnotherClient", Driver::X11, WindowManager::I3, ResizedByAnotherClient},
    {"I3Fullscreen", Driver::X11, WindowManager::I3, FullscreenOnOff},
    {"I3TiledAndFloating", Driver::X11, WindowManager::I3, TiledAndFloating},
    {"I3Maximised", Driver::X11, WindowManager::I3, MaximisedAndBack},
    {"OpenboxResizedByAnotherClient", Driver::X11, WindowManager::Openbox, ResizedByAnotherClient},
    {"OpenboxFullscreen", Driver::X11, WindowManager::Openbox, FullscreenOnOff},
    {"OpenboxMaximised", Driver::X11, WindowManager::Openbox, MaximisedAndBack},
    {"SwayResizeSet",
     Driver::Wayland,
     WindowManager::Bare,
     {{"smaller", Resize(300, 100)}, {"larger", Resize(900, 300)}, {"back", Resize(600, 200)}}},
    {"SwayTiledAndFloating", Driver::Wayland, WindowManager::Bare, TiledAndFloating},
    {"SwayFullscreen", Driver::Wayland, WindowManager::Bare, FullscreenOnOff},
    {"SwayOutputScale",
     Driver::Wayland,
     WindowManager::Bare,
     {{"scale 2", Sway({"output", "HEADLESS-1", "scale", "2"}), false},
      {"scale 1", Sway({"output", "HEADLESS-1", "scale", "1"})}}},
    {"SwaySecondOutput",
     Driver::Wayland,
     WindowManager::Bare,
     {{"a second output", Sway({"create_output"})},
      {"moved there", MoveToOutput("HEADLESS-2")},
      {"moved back", MoveToOutput("HEADLESS-1")}}},
};

class DesktopE2e : public ::testing::TestWithParam<DesktopCase> {
 protected:
  void TearDown() override {
    EndSession(fresh);
    EndSession(session);
  }

  Session fresh;    // the bare display server's run, for the picture to compare with
  Session session;  // the run the desktop acts on
};

TEST_P(DesktopE2e, SurvivesAndShowsTheScreenAsAFreshRun) {
  const DesktopCase& c = GetParam();
  // The picture of the state every step returns to, from a run on the bare
  // display server.
  START_SESSION_OR_SKIP(fresh, c.driver, {});
  Image rest;
  ASSERT_TRUE(BringToRest(fresh, rest)) << "a fresh run never came to rest";
  EndSession(fresh);

  std::string whyNot;
  bool serverMissing = false;
  ASSERT_TRUE(StartSession(session, c.driver, {}, &whyNot, &serverMissing, c.wm)) << whyNot;
  Image shown;
  ASSERT_TRUE(BringToRest(session, shown)) << "never came to rest under " << c.name;
  ASSERT_EQ(WaitForPicture(session, rest, std::string(c.name) + "-before"), "");

  for (const Step& step : c.steps) {
    SCOPED_TRACE(step.what);
    ASSERT_TRUE(step.act(session)) << "the act failed";
    if (step.judgePicture) {
      EXPECT_EQ(WaitForPicture(session, rest, std::string(c.name) + "-" + step.what), "");
    } else {
      SleepMs(500);
    }
    ASSERT_TRUE(ProgramAlive(session.program))
        << "ended with " << session.program.exitCode << ": " << session.program.stderrText;
  }
  EXPECT_EQ(ProgramStderr(session.program), "");

  if (c.driver == Driver::Wayland) {
    ASSERT_TRUE(FocusSwayWindow(session.compositor, WindowTitle));
  }
  ASSERT_TRUE(HoldKey(session, "Escape"));
  ASSERT_TRUE(WaitProgram(session.program, EndWaitMs)) << "Escape did not end it";
  EXPECT_EQ(session.program.exitCode, 0);
  EXPECT_EQ(session.program.stderrText, "");
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopE2e, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
