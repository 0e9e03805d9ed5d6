// The real program's window, its end by Escape, the close box that closes
// nothing, and a start without a display.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "tests/e2e/harness.h"

namespace {

class ShellE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartSession(session)) << "no private X server, program or window";
    display = session.server.display;
  }
  void TearDown() override { EndSession(session); }

  Session session;
  std::string display;
};

TEST_F(ShellE2e, WindowHasItsTitleSizeAndPlace) {
  WindowInfo info;
  ASSERT_TRUE(QueryWindow(display, session.window, info));
  EXPECT_EQ(info.title, "inlcude test");
  EXPECT_EQ(info.x, 0);
  EXPECT_EQ(info.y, 0);
  EXPECT_EQ(info.width, 600);
  EXPECT_EQ(info.height, 200);

  Image shot;
  ASSERT_TRUE(GrabWindow(session.connection, session.window, shot));
  EXPECT_EQ(shot.width, 600);
  EXPECT_EQ(shot.height, 200);
}

TEST_F(ShellE2e, HoldingEscapeKeepsItRunningReleasingEndsItWithZero) {
  SleepMs(300);
  ASSERT_TRUE(KeyDown(display, "Escape"));
  SleepMs(700);  // some forty passes see the key down
  EXPECT_TRUE(ProgramAlive(session.program)) << "ended while Escape was still down";

  ASSERT_TRUE(KeyUp(display, "Escape"));
  double released = NowMs();
  ASSERT_TRUE(WaitProgram(session.program, 1000)) << "still running 1 s after the release";
  EXPECT_LT(NowMs() - released, 1000.0);
  EXPECT_EQ(session.program.exitCode, 0);
  EXPECT_EQ(ProgramStderr(session.program), "") << "the normal end is silent";
}

TEST_F(ShellE2e, CloseRequestLeavesItRunning) {
  SleepMs(300);
  ASSERT_TRUE(SendCloseRequest(display, session.window));
  SleepMs(700);
  EXPECT_TRUE(ProgramAlive(session.program));
  EXPECT_EQ(FindWindowByTitle(display, WindowTitleRegex, 1000), session.window);

  // The loop goes on taking input after the close request.
  ASSERT_TRUE(HoldKey(display, "Escape"));
  ASSERT_TRUE(WaitProgram(session.program, 1000));
  EXPECT_EQ(session.program.exitCode, 0);
}

// A failed start-up still shuts down in order, then leaves one line saying
// what could not be done and ends with 1.
void ExpectFailedStart(const std::vector<std::string>& env, const std::string& line) {
  ProgramRun run;
  double started = NowMs();
  ASSERT_TRUE(StartProgram(run, ProgramPath(), env));
  bool ended = WaitProgram(run, 5000);
  if (!ended) StopProgram(run);
  ASSERT_TRUE(ended) << "kept running (an invisible fallback window?)";
  EXPECT_LT(NowMs() - started, 3000.0);
  EXPECT_EQ(run.exitCode, 1);

  const std::string& text = run.stderrText;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n') << text;
  EXPECT_EQ(text.rfind(line, 0), 0u) << text;
}

TEST(ShellE2eFailedStart, WithoutADisplay) {
  // A display nobody serves, far above the numbers servers pick for themselves.
  std::string deadDisplay;
  for (int n = 61000; deadDisplay.empty(); ++n) {
    std::string number = std::to_string(n);
    if (access(("/tmp/.X11-unix/X" + number).c_str(), F_OK) != 0 &&
        access(("/tmp/.X" + number + "-lock").c_str(), F_OK) != 0) {
      deadDisplay = ":" + number;
    }
  }
  ExpectFailedStart({"DISPLAY=" + deadDisplay, "SDL_VIDEODRIVER", "WAYLAND_DISPLAY"},
                    "button-bench: cannot open a window: ");
}

TEST(ShellE2eFailedStart, WithoutTheGraphicsTheScreenNeeds) {
  // The window opens, but the driver offers no OpenGL 3.3 core context.
  XServer server;
  ASSERT_TRUE(StartXServer(server));
  ExpectFailedStart({"DISPLAY=" + server.display, "SDL_VIDEODRIVER=x11", "WAYLAND_DISPLAY",
                     "MESA_GL_VERSION_OVERRIDE=2.1"},
                    "button-bench: cannot open the drawing screen: ");
  StopXServer(server);
}

}  // namespace
