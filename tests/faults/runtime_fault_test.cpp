// Faults while the program runs, on both display drivers: the display server
// ends or cuts the program off, the window goes out of sight and comes back,
// the process is stopped and continued, input floods in. Each case is judged
// as a user would see it: how the program ends (exit code and its one line)
// or that it lives on (the whole picture back once it shows again, Escape
// ending it with 0), and from /proc what it cost meanwhile: its CPU time and
// the passes of its loop.
//
// Bounds. While out of sight the program may use 1% of a core; a loaded
// machine adds cache misses and wake-up latency to the same work, so the
// bound is 2%. Drawing into a window nobody sees costs 3-7%, a loop waiting
// out the compositor's throttle on every swap 5-10 passes a second. The loop
// keeps a 60 Hz pace, judged as at least half of it: 30 sleeps a second of
// its main thread. A display lost for good ends the program within a second;
// the polling of its end and a loaded machine get another half second.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/faults/process_watch.h"
#include "tests/faults/support.h"

namespace {

constexpr Box Screen{0, 0, 600, 200};
constexpr Box BelowTheRow{0, 70, 600, 200};
constexpr int PointerRestX = 420, PointerRestY = 80;  // right of the row, below it
constexpr std::uint32_t CoverColour = 0xFF00FF;       // a colour the scene never shows

constexpr double HiddenCoreShare = 0.02;
constexpr double PaceSleepsPerSecond = 30.0;
constexpr double RunningCoreShare = 0.5;  // visible, or in a flood: well short of a spin
constexpr int FaultMs = 4000;
constexpr int SettleMs = 400;  // for the program to see the fault before it is measured
constexpr int LostWithinMs = 1000 + 500;
constexpr int ShowWaitMs =
    3000;  // for the picture once shown again; only a loaded machine comes near
constexpr const char* LostLine = "button-bench: lost the display: ";

enum class Fault {
  ServerKilled,
  WindowKilled,
  WindowDestroyed,
  Hidden,
  Covered,
  Stopped,
  Flood,
  Refused
};

struct FaultCase {
  Driver driver;
  Fault fault;
  const char* name;
};

// Covering is X11's: a Wayland compositor keeps asking a covered window for
// frames, and says so nowhere else. Killing the window on Wayland is sway's
// `kill`, a close request, which the program ignores; destroying a window
// from another client is X11's only.
constexpr FaultCase Cases[] = {
    {Driver::X11, Fault::ServerKilled, "X11_ServerKilled"},
    {Driver::Wayland, Fault::ServerKilled, "Wayland_CompositorKilled"},
    {Driver::X11, Fault::WindowKilled, "X11_WindowKilled"},
    {Driver::X11, Fault::WindowDestroyed, "X11_WindowDestroyed"},
    {Driver::Wayland, Fault::WindowKilled, "Wayland_WindowKilled"},
    {Driver::X11, Fault::Hidden, "X11_UnmappedAndMapped"},
    {Driver::Wayland, Fault::Hidden, "Wayland_OtherWorkspaceAndBack"},
    {Driver::X11, Fault::Covered, "X11_CoveredAndUncovered"},
    {Driver::X11, Fault::Stopped, "X11_StoppedAndContinued"},
    {Driver::Wayland, Fault::Stopped, "Wayland_StoppedAndContinued"},
    {Driver::X11, Fault::Flood, "X11_InputFlood"},
    {Driver::X11, Fault::Refused, "X11_PresentsRefused"},
    {Driver::Wayland, Fault::Flood, "Wayland_InputFlood"},
};

void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.name;
}

std::string Mismatch(const Image& shot, const Image& before) {
  std::string wrong;
  if (int left = PixelsOfColour(shot, Screen, CoverColour); left > 0) {
    wrong += std::to_string(left) + " pixels of the cover; ";
  }
  if (int d = MaxDifference(shot, before, Screen, ButtonRow); d > 0) {
    wrong += "background or pointer differs by " + std::to_string(d) + "; ";
  }
  for (int button = Links; button < SceneButtonCount; ++button) {
    ButtonFit fit = FitButton(shot, button);
    if (fit.maxError > FitChannelError) {
      wrong += std::string(SceneCells[button].name) + " is not its cells (error " +
               std::to_string(fit.maxError) + "); ";
    }
  }
  return wrong;
}

class RuntimeFault : public ::testing::TestWithParam<FaultCase> {
 protected:
  void SetUp() override {
    swapLog = MakeTempFile("bb-swaps");
    ASSERT_FALSE(swapLog.empty());
    const Driver driver = GetParam().driver;
    std::string whyNot;
    bool serverMissing = false;
    refuseFile = swapLog + ".refuse";
    if (!StartSession(session, driver,
                      {"LD_PRELOAD=" + SwapShimPath() + " " + BB_REFUSE_SHIM_PATH,
                       "BB_SWAP_LOG=" + swapLog, "BB_REFUSE_FILE=" + refuseFile},
                      &whyNot, &serverMissing)) {
      // A missing sway is a skip with its reason, never a silent pass.
      if (serverMissing && driver == Driver::Wayland) GTEST_SKIP() << whyNot;
      FAIL() << whyNot;
    }
    ASSERT_TRUE(WaitUntilDriven(session)) << "the program's loop never took input";
    // Start from the pointer at (0, 0), where WaitUntilDriven leaves it on
    // Wayland and relative mode starts it on X11.
    ASSERT_TRUE(MovePointerBy(session, PointerRestX, PointerRestY));
    bool atRest = false;
    for (double from = NowMs(); !atRest && NowMs() - from < ShowWaitMs; SleepMs(20)) {
      ASSERT_TRUE(Grab(before));
      atRest = NonBlackBox(before, BelowTheRow).x0 >= PointerRestX;
    }
    ASSERT_TRUE(atRest) << "the pointer never came to rest at its place";
    ASSERT_EQ(Mismatch(before, before), "") << "the scene is not whole before the fault";
  }
  void TearDown() override {
    CloseOtherWindow(other);
    EndSession(session);
    unlink(swapLog.c_str());
    unlink(refuseFile.c_str());
    unlink((refuseFile + ".done").c_str());
  }

  // What the screen shows where the window is: on X11 the screen, not the
  // window, so that a cover on top shows.
  bool Grab(Image& image) {
    if (session.driver == Driver::X11) {
      return GrabScreen(session.server.display, 0, 0, 600, 200, image);
    }
    return GrabWindow(session, image);
  }
  std::size_t Swaps() { return ReadSwapLog(swapLog).size(); }

  // The display server gone, or the program cut off from it: one line of
  // its own, exit code 1, soon, without spinning.
  void ExpectLost(const ProcessSample& from) {
    const pid_t pid = session.program.pid;
    ProcessSample end = WaitEndedUnreaped(pid, 5000);
    ASSERT_TRUE(end.ended) << "still running 5 s after the display went";
    const double tookMs = end.atMs - from.atMs;
    EXPECT_LE(tookMs, LostWithinMs);
    RecordProperty("ended_after_ms", std::to_string(tookMs));
    RecordProperty("cpu_ms_to_the_end", std::to_string(end.cpuMs - from.cpuMs));
    // Over so short a time the clock's ticks (10 ms) dominate: half a core
    // plus two ticks still tells a spin.
    EXPECT_LE(end.cpuMs - from.cpuMs, 0.5 * tookMs + 20.0) << "over " << tookMs << " ms";
    ASSERT_TRUE(WaitProgram(session.program, 1000));
    EXPECT_EQ(session.program.exitCode, 1);
    const std::string& text = session.program.stderrText;
    EXPECT_EQ(text.rfind(LostLine, 0), 0u) << text;
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "not one line: " << text;
  }

  // It lives on: the whole picture back, no line, Escape ends it with 0.
  void ExpectLivesOn() {
    ASSERT_TRUE(ProgramAlive(session.program)) << ProgramStderr(session.program);
    std::string wrong = "no picture";
    for (double from = NowMs(); !wrong.empty() && NowMs() - from < ShowWaitMs; SleepMs(20)) {
      Image after;
      ASSERT_TRUE(Grab(after));
      wrong = Mismatch(after, before);
    }
    EXPECT_EQ(wrong, "") << "not the whole picture " << ShowWaitMs << " ms after";
    // Without a window manager nothing gives an X11 window the focus back
    // after it was unmapped; sway gives it back when its workspace shows.
    if (session.driver == Driver::X11) {
      ASSERT_TRUE(FocusWindow(session.server.display, session.window));
    } else {
      ASSERT_TRUE(FocusSwayWindow(session.compositor, WindowTitle));
    }
    ASSERT_TRUE(HoldKey(session, "Escape"));
    ASSERT_TRUE(WaitProgram(session.program, 3000)) << "Escape did not end it";
    EXPECT_EQ(session.program.exitCode, 0);
    EXPECT_EQ(session.program.stderrText, "");
  }

  // Out of sight for FaultMs: no swap, 1% of a core, the loop's pace.
  void ExpectOutOfSight() {
    SleepMs(SettleMs);
    const std::size_t swapsBefore = Swaps();
    const ProcessSample from = SampleProcess(session.program.pid);
    SleepMs(FaultMs);
    const ProcessSample to = SampleProcess(session.program.pid);
    ASSERT_TRUE(from.ok && to.ok && !to.ended) << ProgramStderr(session.program);
    EXPECT_EQ(Swaps(), swapsBefore) << "swapped a window nobody sees";
    EXPECT_LE(CoreShare(from, to), HiddenCoreShare);
    EXPECT_GE(SleepsPerSecond(from, to), PaceSleepsPerSecond);
    RecordProperty("hidden_core_percent", std::to_string(100.0 * CoreShare(from, to)));
    RecordProperty("hidden_sleeps_per_second", std::to_string(SleepsPerSecond(from, to)));
  }

  Session session;
  OtherWindow other;
  std::string swapLog;
  std::string refuseFile;  // read by the refusal shim: how many presents to refuse
  Image before;
};

TEST_P(RuntimeFault, IsSurvivedOrEndsInOneLine) {
  const FaultCase& c = GetParam();
  const bool x11 = c.driver == Driver::X11;
  const std::string display = session.server.display;
  const pid_t pid = session.program.pid;
  switch (c.fault) {
    case Fault::ServerKilled: {
      // The test's own connection would end the test with the server.
      CloseXConnection(session.connection);
      session.connection = nullptr;
      const ProcessSample from = SampleProcess(pid);
      ASSERT_EQ(kill(x11 ? session.server.pid : session.compositor.pid, SIGKILL), 0);
      ExpectLost(from);
      return;
    }
    case Fault::WindowKilled: {
      if (x11) {
        const ProcessSample from = SampleProcess(pid);
        ASSERT_EQ(RunTool(display, {"xdotool", "windowkill", std::to_string(session.window)}), 0);
        ExpectLost(from);
        return;
      }
      ASSERT_EQ(SwayMsg(session.compositor, {"[title=\"^inlcude test$\"]", "kill"}), 0);
      SleepMs(SettleMs);
      ExpectLivesOn();
      return;
    }
    case Fault::WindowDestroyed: {
      // Another client destroys the window (xdotool windowclose), the
      // connection stays: the program's next request on it is refused.
      const ProcessSample from = SampleProcess(pid);
      ASSERT_EQ(RunTool(display, {"xdotool", "windowclose", std::to_string(session.window)}), 0);
      ExpectLost(from);
      return;
    }
    case Fault::Hidden:
      if (x11) {
        ASSERT_EQ(RunTool(display, {"xdotool", "windowunmap", std::to_string(session.window)}), 0);
      } else {
        ASSERT_EQ(SwayMsg(session.compositor, {"workspace", "2"}), 0);
      }
      ExpectOutOfSight();
      if (x11) {
        ASSERT_EQ(RunTool(display, {"xdotool", "windowmap", std::to_string(session.window)}), 0);
      } else {
        ASSERT_EQ(SwayMsg(session.compositor, {"workspace", "1"}), 0);
      }
      ExpectLivesOn();
      return;
    case Fault::Covered:
      ASSERT_TRUE(OpenOtherWindow(display, 0, 0, 700, 300, other, CoverColour));
      ExpectOutOfSight();
      CloseOtherWindow(other);
      ExpectLivesOn();
      return;
    case Fault::Stopped: {
      ASSERT_EQ(kill(pid, SIGSTOP), 0);
      SleepMs(2000);
      ASSERT_EQ(kill(pid, SIGCONT), 0);
      // Back at its pace at once, without a burst of the frames it missed.
      const std::size_t swapsBefore = Swaps();
      const ProcessSample from = SampleProcess(pid);
      SleepMs(2000);
      const ProcessSample to = SampleProcess(pid);
      ASSERT_TRUE(to.ok && !to.ended);
      EXPECT_LE(CoreShare(from, to), RunningCoreShare);
      EXPECT_GE(SleepsPerSecond(from, to), PaceSleepsPerSecond);
      // At most a 60 Hz pace over the time measured, a quarter more for its
      // edges; the 120 frames missed would double it.
      EXPECT_LE(static_cast<double>(Swaps() - swapsBefore),
                1.25 * 60.0 * (to.atMs - from.atMs) / 1000.0);
      ExpectLivesOn();
      return;
    }
    case Fault::Flood: {
      const ProcessSample from = SampleProcess(pid);
      if (x11) {
        Burst burst;
        ASSERT_TRUE(RunBurst(display, 10000, FaultMs, {100, 2000, 5000, 9000}, burst));
      } else {
        // As fast as the compositor takes them, one-pixel motions that leave
        // the pointer where it was.
        int sent = 0;
        for (const double until = NowMs() + FaultMs; NowMs() < until || sent % 2 != 0; ++sent) {
          ASSERT_TRUE(NudgePointer(session, sent % 2 == 0 ? 1 : -1, 0));
        }
        RecordProperty("motions_sent", std::to_string(sent));
      }
      const ProcessSample to = SampleProcess(pid);
      ASSERT_TRUE(to.ok && !to.ended) << ProgramStderr(session.program);
      EXPECT_LE(CoreShare(from, to), RunningCoreShare);
      EXPECT_GE(SleepsPerSecond(from, to), PaceSleepsPerSecond);
      RecordProperty("flood_core_percent", std::to_string(100.0 * CoreShare(from, to)));
      ExpectLivesOn();
      return;
    }
    case Fault::Refused: {
      // Twenty refused puts in a row: each present refused, then its swap
      // instead, three presents running, and the whole path's swaps after
      // them; none of it is a lost display. The shim says when all twenty
      // were sent.
      {
        std::ofstream order(refuseFile);
        order << 20 << "\n";
      }
      bool sent = false;
      for (double from = NowMs(); !sent && NowMs() - from < 15000; SleepMs(20)) {
        sent = access((refuseFile + ".done").c_str(), F_OK) == 0;
      }
      ASSERT_TRUE(sent) << "the program made no twenty puts";
      ExpectLivesOn();
      return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, RuntimeFault, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
