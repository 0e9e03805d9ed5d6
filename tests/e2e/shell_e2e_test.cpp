// The real program's window on both drivers, a start where the display or
// the graphics fail or a Wayland compositor cannot be reached, and starts
// with a shader cache directory that cannot take a write. Escape and the
// close box are in the scene's table of cases.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "tests/e2e/drivers.h"
#include "tests/e2e/harness.h"

namespace {

// The release is seen in the next pass and the shutdown takes some 50 ms;
// the rest is room for a loaded machine, not a promise of the program.
constexpr int EndWaitMs = 3000;

class ShellE2e : public ::testing::TestWithParam<Driver> {
 protected:
  void SetUp() override { START_SESSION_OR_SKIP(session, GetParam(), {}); }
  void TearDown() override { EndSession(session); }

  Session session;
};

TEST_P(ShellE2e, WindowHasItsTitleSizeAndPlace) {
  if (GetParam() == Driver::X11) {
    WindowInfo info;
    ASSERT_TRUE(QueryWindow(session.server.display, session.window, info));
    EXPECT_EQ(info.title, "inlcude test");
    EXPECT_EQ(info.x, 0);
    EXPECT_EQ(info.y, 0);
    EXPECT_EQ(info.width, 600);
    EXPECT_EQ(info.height, 200);
  } else {
    // A Wayland client cannot place itself (sway's rule put it at (0, 0)),
    // and sway's tree has no X-style title property: the title is what it
    // was found by.
    SwayWindow shown;
    ASSERT_TRUE(FindSwayWindow(session.compositor, WindowTitle, shown)) << "no such title";
    EXPECT_EQ(shown.width, 600);
    EXPECT_EQ(shown.height, 200);
  }

  Image shot;
  ASSERT_TRUE(GrabWindow(session, shot));
  EXPECT_EQ(shot.width, 600);
  EXPECT_EQ(shot.height, 200);
}

INSTANTIATE_TEST_SUITE_P(OnBothDrivers, ShellE2e, BothDrivers, DriverTestName());

// A failed start-up still shuts down in order, then leaves one line saying
// what could not be done, naming each of `named` (what it tried), and ends
// with 1.
void ExpectFailedStart(const std::vector<std::string>& env, const std::string& line,
                       const std::vector<std::string>& named = {},
                       const std::vector<std::string>& args = {}) {
  ProgramRun run;
  double started = NowMs();
  ASSERT_TRUE(StartProgram(run, ProgramPath(), env, args));
  // It ends within moments; the deadline is room for a loaded machine.
  bool ended = WaitProgram(run, 5000);
  if (!ended) StopProgram(run);
  ASSERT_TRUE(ended) << "kept running (an invisible fallback window?) for " << NowMs() - started
                     << " ms";
  EXPECT_EQ(run.exitCode, 1);

  const std::string& text = run.stderrText;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n') << text;
  EXPECT_EQ(text.rfind(line, 0), 0u) << text;
  for (const std::string& what : named) EXPECT_NE(text.find(what), std::string::npos) << text;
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
  // Arguments other than --help and --version change nothing.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"--frobnicate", "-h", "--", "--versions"}}) {
    SCOPED_TRACE(args.size());
    ExpectFailedStart(
        {"DISPLAY=" + deadDisplay, "SDL_VIDEODRIVER", "WAYLAND_DISPLAY"},
        "button-bench: cannot open a window: no display: ", {"the X display " + deadDisplay}, args);
  }
}

// --help and --version answer on standard output and end with 0, with an X
// server at hand whose window they do not open: a program that opened one
// would run on until it is ended, and RunCommand would report -1.
struct CommandLineCase {
  const char* name;
  std::vector<std::string> args;
  std::string output;  // the whole of it, or with `firstLine` its first line
  bool firstLine;
};

const CommandLineCase CommandLineCases[] = {
    {"Version", {"--version"}, "button-bench " BB_EXPECTED_VERSION "\n", false},
    {"Help", {"--help"}, "Usage: button-bench [--help | --version]\n", true},
    {"FirstOfTheTwo",
     {"--frobnicate", "--version", "--help"},
     "button-bench " BB_EXPECTED_VERSION "\n",
     false},
    {"HelpAmongOthers",
     {"-x", "--help", "--version"},
     "Usage: button-bench [--help | --version]\n",
     true},
};

void PrintTo(const CommandLineCase& c, std::ostream* os) {
  *os << c.name;
}

class ShellE2eCommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(ShellE2eCommandLine, AnswersAndEndsWithoutAWindow) {
  XServer server;
  ASSERT_TRUE(StartXServer(server));
  std::vector<std::string> argv = {ProgramPath()};
  argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
  std::string out;
  const int status = RunCommand(
      {"DISPLAY=" + server.display, "SDL_VIDEODRIVER=x11", "WAYLAND_DISPLAY"}, argv, &out);
  StopXServer(server);
  EXPECT_EQ(status, 0);
  const std::string& expected = GetParam().output;
  if (GetParam().firstLine) {
    EXPECT_EQ(out.substr(0, expected.size()), expected) << out;
    EXPECT_NE(out.find("--version"), std::string::npos) << out;
  } else {
    EXPECT_EQ(out, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Arguments, ShellE2eCommandLine, ::testing::ValuesIn(CommandLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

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

// No runtime directory: libwayland would add a line of its own.
TEST(ShellE2eFailedStart, OnWaylandWithoutARuntimeDirectory) {
  ExpectFailedStart({"SDL_VIDEODRIVER=wayland", "DISPLAY", "XDG_RUNTIME_DIR", "WAYLAND_DISPLAY"},
                    "button-bench: cannot open a window: no display: wayland: ",
                    {"XDG_RUNTIME_DIR", "wayland-0"});
}

// A compositor announced, none answering, and no X server to fall back on.
TEST(ShellE2eFailedStart, OnWaylandWithNoCompositorAnswering) {
  char pattern[] = "/tmp/bb-no-compositor-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string socket = std::string("the Wayland socket ") + pattern + "/wayland-1";
  // Without a list the program tries X11 first, and names the display it lacks.
  const std::pair<const char*, std::vector<std::string>> drivers[] = {
      {"SDL_VIDEODRIVER=wayland", {socket}},
      {"SDL_VIDEODRIVER", {"X11 with DISPLAY not set", socket}},
  };
  for (const auto& [driver, named] : drivers) {
    SCOPED_TRACE(driver);
    ExpectFailedStart(
        {driver, "DISPLAY", std::string("XDG_RUNTIME_DIR=") + pattern, "WAYLAND_DISPLAY=wayland-1"},
        "button-bench: cannot open a window: no display: ", named);
  }
  rmdir(pattern);
}

// A compositor that runs but offers no OpenGL 3.3 core context.
TEST(ShellE2eFailedStart, OnWaylandWithoutTheGraphicsTheScreenNeeds) {
  Compositor compositor;
  std::string whyNot;
  if (!StartCompositor(compositor, &whyNot)) GTEST_SKIP() << "no headless sway: " << whyNot;
  std::vector<std::string> env = CompositorEnv(compositor);
  env.insert(env.end(), {"SDL_VIDEODRIVER=wayland", "MESA_GL_VERSION_OVERRIDE=2.1"});
  ExpectFailedStart(env, "button-bench: cannot open the drawing screen: ");
  StopCompositor(compositor);
}

}  // namespace
