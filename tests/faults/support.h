// What the fault tests need beyond the end-to-end harness: another X client's
// window, a timed burst of pointer input, a session whose swaps are logged,
// and a colour count of a screenshot.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/scene_pictures.h"

// Paths fixed when the tests are built.
std::string XWindowPath();  // bb-xwindow
std::string XBurstPath();   // bb-xburst

// A plain window of another client at (x, y), width x height, mapped, in
// one colour (0xRRGGBB).
struct OtherWindow {
  ProgramRun client;
  unsigned long window = 0;
};
bool OpenOtherWindow(const std::string& display, int x, int y, int width, int height,
                     OtherWindow& other,
                     std::uint32_t colour = 0xFFFFFF);  // false when it did not show within 5 s
void CloseOtherWindow(OtherWindow& other);              // ends the client by its pid

bool FocusWindow(const std::string& display, unsigned long window);  // xdotool windowfocus --sync

// Times of a burst from bb-xburst, in NowMs() milliseconds.
struct Burst {
  std::vector<double> clicks;
  double end = 0.0;
};
bool RunBurst(const std::string& display, int events, int durationMs,
              const std::vector<int>& clickIndices, Burst& burst);

// A session on Xvfb whose program logs the time of each swap through the
// preloaded shim, handed to the test only once relative pointer mode holds
// the cursor: motion sent before that is lost.
class SwapLoggedSession : public ::testing::Test {
 protected:
  void SetUp() override {
    swapLog = MakeTempFile("bb-swaps");
    ASSERT_FALSE(swapLog.empty());
    ASSERT_TRUE(StartSession(session, {"LD_PRELOAD=" + SwapShimPath(), "BB_SWAP_LOG=" + swapLog}));
    display = session.server.display;
    ASSERT_TRUE(WaitForPointerHeld(display, true)) << "relative pointer mode never came on";
  }
  void TearDown() override {
    EndSession(session);
    unlink(swapLog.c_str());
  }

  Session session;
  std::string display;
  std::string swapLog;
};

// Pixels of `area` that are exactly 0xRRGGBB.
int PixelsOfColour(const Image& image, const Box& area, std::uint32_t colour);
