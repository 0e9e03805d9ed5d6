// The real program's window, its end by Escape, the close box that closes
// nothing, a start where the display or the graphics fail, and starts with a
// shader cache directory that cannot take a write.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "tests/e2e/harness.h"

namespace {

// The release is seen in the next pass and the shutdown takes some 50 ms;
// the rest is room for a loaded machine, not a promise of the program.
constexpr int EndWaitMs = 3000;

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
  ASSERT_TRUE(WaitForPointerHeld(display, true)) << "the loop never ran with the focus";
  ASSERT_TRUE(KeyDown(display, "Escape"));
  SleepMs(700);  // some forty passes see the key down
  EXPECT_TRUE(ProgramAlive(session.program)) << "ended while Escape was still down";

  ASSERT_TRUE(KeyUp(display, "Escape"));
  ASSERT_TRUE(WaitProgram(session.program, EndWaitMs)) << "still running after the release";
  EXPECT_EQ(session.program.exitCode, 0);
  EXPECT_EQ(ProgramStderr(session.program), "") << "the normal end is silent";
}

TEST_F(ShellE2e, CloseRequestLeavesItRunning) {
  ASSERT_TRUE(WaitForPointerHeld(display, true)) << "the loop never ran with the focus";
  ASSERT_TRUE(SendCloseRequest(display, session.window));
  SleepMs(700);
  EXPECT_TRUE(ProgramAlive(session.program));
  EXPECT_EQ(FindWindowByTitle(display, WindowTitleRegex, 1000), session.window);

  // The loop goes on taking input after the close request.
  ASSERT_TRUE(HoldKey(display, "Escape"));
  ASSERT_TRUE(WaitProgram(session.program, EndWaitMs));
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

struct GraphicsFailure {
  const char* name;
  const char* setting;
  const char* line;
};

// The window opens, but the driver offers no OpenGL 3.3 core context; or the
// GL library cannot start and the X server refuses its request, which Xlib
// would otherwise answer by ending the process from inside SDL.
constexpr GraphicsFailure GraphicsFailures[] = {
    {"NoCoreContext", "MESA_GL_VERSION_OVERRIDE=2.1",
     "button-bench: cannot open the drawing screen: "},
    {"MissingDriver", "GALLIUM_DRIVER=nonexistent", "button-bench: cannot open a window: "},
    {"IndirectRendering", "LIBGL_ALWAYS_INDIRECT=1", "button-bench: cannot open a window: "},
};

void PrintTo(const GraphicsFailure& failure, std::ostream* os) {
  *os << failure.name;
}

class ShellE2eFailedGraphics : public ::testing::TestWithParam<GraphicsFailure> {};

TEST_P(ShellE2eFailedGraphics, EndsWithOneLineOfItsOwn) {
  XServer server;
  ASSERT_TRUE(StartXServer(server));
  ExpectFailedStart(
      {"DISPLAY=" + server.display, "SDL_VIDEODRIVER=x11", "WAYLAND_DISPLAY", GetParam().setting},
      GetParam().line);
  StopXServer(server);
}

INSTANTIATE_TEST_SUITE_P(Settings, ShellE2eFailedGraphics, ::testing::ValuesIn(GraphicsFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// Mesa's shader cache lives under $XDG_CACHE_HOME. On a full file system it
// used to end the program with SIGBUS at the first shader compile; on a
// read-only one Mesa printed a line of its own. Either way the program must
// start and end as usual, silently, and a cache that can work still does.
enum class CacheDirectory { Roomy, Full, ReadOnly };

struct CacheCase {
  const char* name;
  CacheDirectory directory;
};

constexpr CacheCase CacheCases[] = {
    {"Roomy", CacheDirectory::Roomy},
    {"Full", CacheDirectory::Full},
    {"ReadOnly", CacheDirectory::ReadOnly},
};

void PrintTo(const CacheCase& cacheCase, std::ostream* os) {
  *os << cacheCase.name;
}

class ShellE2eShaderCache : public ::testing::TestWithParam<CacheCase> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/bb-cache-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory = pattern;
    if (GetParam().directory == CacheDirectory::Roomy) return;
    // A small tmpfs of its own stands for the full (or read-only) disk.
    unsigned long flags = GetParam().directory == CacheDirectory::ReadOnly ? MS_RDONLY : 0;
    if (mount("tmpfs", directory.c_str(), "tmpfs", flags, "size=256k") != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno)
                   << "); needs root or CAP_SYS_ADMIN";
    }
    mounted = true;
    if (GetParam().directory == CacheDirectory::Full) FillUp();
  }
  void TearDown() override {
    EndSession(session);
    if (mounted) umount2(directory.c_str(), MNT_DETACH);
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
  }

  void FillUp() {
    int file = open((directory + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(file, 0);
    static const char block[4096] = {};
    while (write(file, block, sizeof block) > 0) {
    }
    EXPECT_EQ(errno, ENOSPC);
    close(file);
  }

  std::string directory;
  bool mounted = false;
  Session session;
};

TEST_P(ShellE2eShaderCache, StartsDrawsAndEndsSilently) {
  // Mesa's own cache settings would take the choice from the program.
  ASSERT_TRUE(StartSession(
      session, {"XDG_CACHE_HOME=" + directory, "MESA_SHADER_CACHE_DISABLE",
                "MESA_GLSL_CACHE_DISABLE", "MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR"}))
      << "no window: " << ProgramStderr(session.program);
  // The shaders are compiled before the first frame; a frame with the row of
  // buttons on it shows that they were, and the program is still running.
  bool drawn = false;
  for (double from = NowMs(); !drawn && NowMs() - from < 10000; SleepMs(20)) {
    ASSERT_TRUE(ProgramAlive(session.program)) << "ended with " << session.program.exitCode;
    Image shot;
    ASSERT_TRUE(GrabWindow(session.connection, session.window, shot));
    for (int x = 0; x < 350 && !drawn; ++x) drawn = PixelAt(shot, x, 35)[1] != 0;
  }
  ASSERT_TRUE(drawn) << "no frame with the buttons";
  ASSERT_TRUE(HoldKey(session.server.display, "Escape"));
  ASSERT_TRUE(WaitProgram(session.program, EndWaitMs));
  EXPECT_EQ(session.program.exitCode, 0);
  EXPECT_EQ(session.program.stderrText, "");
  const bool cacheWritten = access((directory + "/mesa_shader_cache").c_str(), F_OK) == 0;
  EXPECT_EQ(cacheWritten, GetParam().directory == CacheDirectory::Roomy)
      << "the cache belongs where it can work, and nowhere else";
}

INSTANTIATE_TEST_SUITE_P(Directories, ShellE2eShaderCache, ::testing::ValuesIn(CacheCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
