/*
 * Runs the program under Xvfb or headless sway and gives tests one set of acts for both.
 * StartSession records the driver and fills in the server, program and window; each later act
 * branches on that driver and hands over to the matching tool. Input belongs after
 * WaitUntilDriven, since motion sent earlier can be lost. EndSession takes everything down and
 * also cleans up after a start that failed halfway.
 */
#include "tests/e2e/session.h"

#include "tests/e2e/process.h"
#include "tests/e2e/scene_pictures.h"
#include "tests/e2e/wl_input.h"

const char* DriverName(Driver driver) {
  return driver == Driver::X11 ? "X11" : "Wayland";
}

bool StartSession(Session& session, const std::vector<std::string>& extraEnv) {
  return StartSession(session, Driver::X11, extraEnv, nullptr, nullptr);
}

bool StartSession(Session& session, Driver driver, const std::vector<std::string>& extraEnv,
                  std::string* whyNot, bool* serverMissing, WindowManager wm) {
  // Overwriting the raw connection pointer does not close it, so a session in use needs EndSession
  // before it is started again.
  session = Session{};
  session.driver = driver;
  if (serverMissing) *serverMissing = false;
  // Can run at any stage of the start, so the stop calls in EndSession must cope with parts that
  // were never started.
  auto fail = [&](const std::string& why) {
    if (whyNot) *whyNot = why;
    EndSession(session);
    return false;
  };
  if (driver == Driver::X11) {
    if (!StartXServer(session.server)) {
      if (serverMissing) *serverMissing = true;
      return fail("Xvfb did not start");
    }
    std::string why;
    if (!StartWindowManager(session.wm, wm, session.server.display, &why)) return fail(why);
    if (!StartProgramOn(session.program, session.server.display, extraEnv)) {
      return fail("cannot start the program");
    }
    session.window = FindWindowByTitle(session.server.display, WindowTitleRegex, 10000);
    // The message is built before fail runs EndSession, so the program's stderr is read before the
    // program is stopped.
    if (session.window == 0)
      return fail("no window within 10 s: " + ProgramStderr(session.program));
    session.connection = OpenXConnection(session.server.display);
    if (!session.connection) return fail("cannot connect to Xvfb");
    return true;
  }

  std::string why;
  if (!StartCompositor(session.compositor, &why)) {
    if (serverMissing) *serverMissing = true;
    return fail("no headless sway: " + why);
  }
  std::vector<std::string> env = CompositorEnv(session.compositor);
  // SDL reads this variable to choose its video backend; without it the choice would be left to
  // SDL.
  env.push_back("SDL_VIDEODRIVER=wayland");
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  if (!StartProgram(session.program, ProgramPath(), env)) return fail("cannot start the program");
  // Found once sway has placed it by the rule and given it the focus.
  double deadline = NowMs() + 10000;
  // A program that exits ends the wait at once instead of using up the 10 s.
  while (NowMs() < deadline && ProgramAlive(session.program)) {
    SwayWindow w;
    if (FindSwayWindow(session.compositor, WindowTitle, w) && w.x == 0 && w.y == 0 && w.focused) {
      // GrabWindow cuts this rectangle out of the screen and it is not refreshed later, so the
      // window has to stay where it was placed.
      session.placed = w;
      session.window = static_cast<unsigned long>(w.id);
      return true;
    }
    SleepMs(20);
  }
  return fail("no window placed and focused within 10 s: " + ProgramStderr(session.program));
}

// Both drivers' parts are stopped whatever the driver, so the connection may be null here. It is
// closed while its server still runs, and the program is stopped before the server it draws on.
// Clearing the pointer keeps a second call from closing the connection twice.
void EndSession(Session& session) {
  CloseXConnection(session.connection);
  session.connection = nullptr;
  StopProgram(session.program);
  StopWindowManager(session.wm);
  StopXServer(session.server);
  StopCompositor(session.compositor);
}

bool MovePointerBy(Session& session, int dx, int dy) {
  // Passing the display selects the overload for X11 tools, not this function again.
  if (session.driver == Driver::X11) return MovePointerBy(session.server.display, dx, dy);
  return SendInput(session.compositor, "move " + std::to_string(dx) + " " + std::to_string(dy));
}

bool NudgePointer(Session& session, int dx, int dy) {
  if (session.driver == Driver::Wayland) return MovePointerBy(session, dx, dy);
  return SendRelativeMotion(session.connection, dx, dy);
}

bool ClickLeft(Session& session) {
  if (session.driver == Driver::X11) return ClickLeft(session.server.display);
  return SendWlClick(session.compositor);
}

bool KeyDown(Session& session, const std::string& key) {
  if (session.driver == Driver::X11) return KeyDown(session.server.display, key);
  return SendWlKey(session.compositor, key, true);
}

bool KeyUp(Session& session, const std::string& key) {
  if (session.driver == Driver::X11) return KeyUp(session.server.display, key);
  return SendWlKey(session.compositor, key, false);
}

bool HoldKey(Session& session, const std::string& key, int holdMs) {
  // Both results are stored before they are combined, so the release is sent even if the press
  // failed and no key is left held down.
  bool down = KeyDown(session, key);
  SleepMs(holdMs);
  bool up = KeyUp(session, key);
  return down && up;
}

bool SendCloseRequest(Session& session) {
  if (session.driver == Driver::X11) {
    return SendCloseRequest(session.server.display, session.window);
  }
  // What a close box does: sway asks the toplevel to close.
  return SwayMsg(session.compositor, {"[con_id=" + std::to_string(session.window) + "]", "kill"}) ==
         0;
}

bool GrabWindow(Session& session, Image& image) {
  if (session.driver == Driver::X11) return GrabWindow(session.connection, session.window, image);
  const SwayWindow& w = session.placed;
  return GrabScreenArea(session.compositor, w.x, w.y, w.width, w.height, image);
}

namespace {

// Sway reports the focus before the program has seen it and turned its
// relative mode on, and motion sent before that is lost. Nothing but the
// program's own pointer shows when it is on, so the pointer is sent from its
// start at (0, 0), where it lies over the row of buttons, down onto the
// background, again every 300 ms until it shows there; then a motion far up
// and left, which comes after every probe, clamps it back to (0, 0).
bool WaitForWaylandMotion(Session& session) {
  // Starts at row 70, just below the buttons, and must be black except for the pointer. One probe
  // from (0, 0) lands at (200, 100), inside it.
  constexpr Box Background{0, 70, 600, 200};
  const double deadline = NowMs() + 5000;
  Image shot;
  bool moved = false;
  while (!moved && NowMs() < deadline) {
    if (!SendInput(session.compositor, "move 200 100")) return false;
    for (double until = NowMs() + 300; !moved && NowMs() < until; SleepMs(15)) {
      moved = GrabWindow(session, shot) && !(NonBlackBox(shot, Background) == Box{});
    }
  }
  // From (200, 100) this overshoots the corner on both axes, so the exact position does not
  // matter. The wait for the pointer to leave the background shares the 5 s with the probes.
  if (!moved || !SendInput(session.compositor, "move -1000 -1000")) return false;
  while (NowMs() < deadline) {
    // The grab must succeed as well, so a failed one is not taken for an empty background.
    if (GrabWindow(session, shot) && NonBlackBox(shot, Background) == Box{}) return true;
    SleepMs(15);
  }
  return false;
}

}  // namespace

bool WaitUntilDriven(Session& session) {
  if (session.driver == Driver::X11) return WaitForPointerHeld(session.server.display, true);
  double deadline = NowMs() + 5000;
  while (NowMs() < deadline) {
    SwayWindow w;
    Image shot;
    bool drawn = false;
    if (FindSwayWindow(session.compositor, WindowTitle, w) && w.focused &&
        GrabWindow(session, shot) && shot.height > 35) {
      // Row 35 runs through the middle of the 70-pixel blocks, and 350 columns span all five. One
      // pixel with some green is enough to show that the buttons are painted.
      for (int x = 0; x < 350 && x < shot.width && !drawn; ++x)
        drawn = PixelAt(shot, x, 35)[1] != 0;
    }
    // The motion check sets its own 5 s deadline, so the two stages together can take about 10 s.
    if (drawn) return WaitForWaylandMotion(session);
    SleepMs(20);
  }
  return false;
}

bool WindowStillShown(Session& session) {
  if (session.driver == Driver::X11) {
    // Comparing ids as well as the title means that another window with the same title does not
    // count.
    return FindWindowByTitle(session.server.display, WindowTitleRegex, 1000) == session.window;
  }
  SwayWindow w;
  return FindSwayWindow(session.compositor, WindowTitle, w) &&
         w.id == static_cast<long>(session.window);
}
