// Presents on the real renderer: a frame found on screen is not drawn again,
// yet the loop keeps its pace; a window that lost its picture gets the last
// presented frame back; a texture redrawn between frames shows; only the
// copy path stamps its own presents into BB_SWAP_LOG.
//
// SDL's offscreen driver gives the window one buffer, which is both what the
// window shows and what ReadScreenPixels reads, and it sends no expose
// events: the tests queue them as the window system would (Expose,
// tests/support/real_platform.h). The Presents tests run on the whole-redraw
// path, the one whose back buffer can be left spoilt by a frame found on
// screen; the paths that keep the screen are judged by exactness_test.cpp.
#include <dirent.h>
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/real_platform.h"

namespace {

class Presents : public RealPlatform {
 protected:
  void SetUp() override {
    setenv("BB_PRESENT", "whole", 1);
    ASSERT_NO_FATAL_FAILURE(RealPlatform::SetUp());
    ASSERT_STREQ(PresentPathName(), "whole");
    sprite = CreateBlankSprite(AnyId, 4, 4, SpriteFlagTexture | SpriteFlagAlpha);
    Paint(0xFF0000FFu);  // red
    quad = CreateQuad(AnyId, sprite);
    TransformQuad(quad, 10, 10, 1, 30, 10, 1, 30, 30, 1, 10, 30, 1);
  }

  void Paint(std::uint32_t abgr) {
    BeginSpriteDrawing(sprite);
    SetDrawingMode(DrawModeReplace);
    DrawBox(0, 0, 4, 4, abgr);
    EndDrawing();
  }

  // The still scene: a grey screen with the square at (10, 10).
  void Draw(std::uint32_t clear = 0x404040) {
    BeginQuadBatch();
    ClearScreen(clear);
    DisplayQuad(quad, 0, 0, 255);
    EndQuadBatch();
  }
  // Swaps made by one present of the still scene.
  std::uint64_t Present() {
    const std::uint64_t before = PresentsSwapped();
    Draw();
    EXPECT_EQ(PresentFrame(), 1);
    return PresentsSwapped() - before;
  }

  // 0x00RRGGBB of what the window's buffer holds at (x, y).
  std::uint32_t At(int x, int y) {
    ReadScreen();
    const std::uint8_t* p = ScreenPixel(x, y);
    return std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
  }

  // Leaves the window's buffer blue while the presented frame stays the
  // still scene: a frame that starts to draw, is read back (which draws it
  // so far), then turns out equal to the one on screen and is not drawn.
  void SpoilWindow() {
    BeginQuadBatch();
    ClearScreen(0x0000FF);
    ASSERT_EQ(At(0, 0), 0x0000FFu);
    EndQuadBatch();
    Draw();
    const std::uint64_t before = PresentsSwapped();
    PresentFrame();
    ASSERT_EQ(PresentsSwapped(), before) << "the scene was on screen already";
    ASSERT_EQ(At(0, 0), 0x0000FFu);
  }

  void TearDown() override {
    RealPlatform::TearDown();
    unsetenv("BB_PRESENT");
  }

  int sprite = 0, quad = 0;
};

TEST_F(Presents, AnExposedWindowShowsTheLastPresentedFrameAgain) {
  ASSERT_EQ(Present(), 1u);
  ASSERT_NO_FATAL_FAILURE(SpoilWindow());
  Expose();
  EXPECT_EQ(At(0, 0), 0x404040u);
  EXPECT_EQ(At(20, 20), 0xFF0000u);
  EXPECT_EQ(Present(), 0u) << "still the same scene";
}

TEST_F(Presents, OutOfSightNothingIsDrawnAndTheFirstFrameBackIsTheCurrentOne) {
  ASSERT_EQ(Present(), 1u);
  // Blue in the buffer, the grey scene presented: what is drawn shows.
  ASSERT_NO_FATAL_FAILURE(SpoilWindow());
  SDL_Window* window = reinterpret_cast<SDL_Window*>(MainWindowHandle(0));
  SDL_HideWindow(window);
  for (int i = 0; i < 3; ++i) {
    Draw(0x00FF00);
    const std::uint64_t before = PresentsSwapped();
    EXPECT_EQ(PresentFrame(), 1);
    EXPECT_EQ(PresentsSwapped(), before);
    EXPECT_EQ(At(0, 0), 0x0000FFu) << "drawn out of sight";
  }
  // An exposure as the window comes back must not bring the old frame.
  SDL_ShowWindow(window);
  Expose();
  EXPECT_EQ(At(0, 0), 0x0000FFu) << "the old frame shown again";
  Draw(0x00FF00);
  const std::uint64_t before = PresentsSwapped();
  EXPECT_EQ(PresentFrame(), 1);
  EXPECT_EQ(PresentsSwapped(), before + 1);
  EXPECT_EQ(At(0, 0), 0x00FF00u);
  EXPECT_EQ(At(20, 20), 0xFF0000u);
}

// Past the device's largest viewport a screen is refused, with the reason,
// and the window takes one it can show afterwards.
TEST(ScreenLimit, ALargerScreenThanTheDeviceShowsIsRefused) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  SelectRealMode();
  ASSERT_EQ(InitRuntimeServices(), 1) << PlatformError();
  ASSERT_EQ(OpenMainWindow(0, 0, 0, ScreenW, ScreenH, "inlcude test"), 1) << PlatformError();
  EXPECT_EQ(OpenWindowScreen(MainWindowHandle(0), 0, 0, 1 << 20, 10), 0);
  EXPECT_NE(std::string(PlatformError()).find("larger than the device shows"), std::string::npos)
      << PlatformError();
  EXPECT_EQ(OpenWindowScreen(MainWindowHandle(0), 0, 0, ScreenW, ScreenH), 1) << PlatformError();
  FreeRuntimeServices();
}

TEST_F(Presents, AnExposureDuringAFrameMakesItsPresentSwapEvenWhenUnchanged) {
  ASSERT_EQ(Present(), 1u);
  BeginQuadBatch();
  ClearScreen(0x0000FF);
  ASSERT_EQ(At(0, 0), 0x0000FFu);  // the frame under way is in the buffer now
  Expose();
  EXPECT_EQ(At(0, 0), 0x0000FFu) << "a repaint must not spoil the frame under way";
  EndQuadBatch();
  EXPECT_EQ(Present(), 1u);
  EXPECT_EQ(At(0, 0), 0x404040u);
  EXPECT_EQ(Present(), 0u);
}

TEST_F(Presents, ATextureRedrawnBetweenFramesShows) {
  ASSERT_EQ(Present(), 1u);
  Paint(0xFF00FF00u);  // green
  EXPECT_EQ(Present(), 1u);
  EXPECT_EQ(At(20, 20), 0x00FF00u);
  EXPECT_EQ(Present(), 0u);
}

TEST_F(Presents, AnExposureBeforeARedrawnTextureIsUsedRepaintsThePresentedOne) {
  ASSERT_EQ(Present(), 1u);
  ASSERT_NO_FATAL_FAILURE(SpoilWindow());
  Paint(0xFF00FF00u);  // green, in the sprite only
  Expose();
  EXPECT_EQ(At(20, 20), 0xFF0000u) << "the presented frame showed red";
  EXPECT_EQ(Present(), 1u);
  EXPECT_EQ(At(20, 20), 0x00FF00u);
}

// A texture the presented frame shows, uploaded again in mid-frame before
// anything of the frame is drawn: an expose then must not draw the presented
// frame again, whose square would show the new contents in its old place.
TEST_F(Presents, AnExposureAfterAMidFrameReuploadOfAShownTextureShowsNoNewContentsInOldPlaces) {
  ASSERT_EQ(Present(), 1u);
  Paint(0xFF00FF00u);  // green
  BeginQuadBatch();    // no clear: the reading below draws the frame over what is there
  TransformQuad(quad, 100, 10, 1, 120, 10, 1, 120, 30, 1, 100, 30, 1);
  DisplayQuad(quad, 0, 0, 255);  // the new contents uploaded now
  Expose();
  EXPECT_EQ(At(20, 20), 0xFF0000u) << "the old place with the new contents";
  EXPECT_EQ(At(110, 20), 0x00FF00u);
  EndQuadBatch();
  EXPECT_EQ(PresentFrame(), 1);
  TransformQuad(quad, 10, 10, 1, 30, 10, 1, 30, 30, 1, 10, 30, 1);
  EXPECT_EQ(Present(), 1u);
  EXPECT_EQ(At(20, 20), 0x00FF00u);
}

std::int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

// Only the lower bound can be asserted: a loaded machine makes frames late,
// never early.
TEST_F(Presents, FramesFoundOnScreenStillTakeARefreshPeriodEach) {
  // The clock is read before the present that sets the first deadline, so a
  // pause of this thread right after it cannot shorten what is measured.
  const std::int64_t from = NowNs();
  ASSERT_EQ(Present(), 1u);
  constexpr int Frames = 30;
  constexpr double PeriodMs = 1000.0 / 60.0;
  std::uint64_t swaps = 0;
  for (int i = 0; i < Frames; ++i) swaps += Present();
  const double elapsedMs = static_cast<double>(NowNs() - from) / 1e6;
  EXPECT_EQ(swaps, 0u);
  EXPECT_GE(elapsedMs, (Frames - 0.5) * PeriodMs);
}

// How many of this process's descriptors are open on the file at `path`.
int DescriptorsOn(const std::string& path) {
  int count = 0;
  DIR* fds = opendir("/proc/self/fd");
  if (fds == nullptr) return -1;
  while (const dirent* entry = readdir(fds)) {
    char target[PATH_MAX] = "";
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    if (length > 0 && path == std::string(target, static_cast<std::size_t>(length))) ++count;
  }
  closedir(fds);
  return count;
}

// The copy path presents without a swap, so it stamps each present into
// BB_SWAP_LOG itself, one line of nanoseconds each as the swap shim writes
// them; the paths that swap leave that to the shim. The file is let go with
// the screen, and the next screen reads the variable anew.
TEST(SwapLog, OnlyTheCopyPathStampsItsPresentsAndTheFileGoesWithTheScreen) {
  char path[] = "/tmp/bb-swap-log-XXXXXX";
  const int made = mkstemp(path);
  ASSERT_GE(made, 0);
  close(made);
  setenv("BB_SWAP_LOG", path, 1);
  ASSERT_NO_FATAL_FAILURE(StartRealPlatform());
  const bool copy = std::string(PresentPathName()) == "copy";
  for (std::uint32_t clear : {0x000001u, 0x000002u, 0x000003u}) {
    BeginQuadBatch();
    ClearScreen(clear);
    EndQuadBatch();
    EXPECT_EQ(PresentFrame(), 1);
  }
  EXPECT_EQ(DescriptorsOn(path), copy ? 1 : 0);
  FreeRuntimeServices();
  EXPECT_EQ(DescriptorsOn(path), 0) << "the log outlived the screen";

  unsetenv("BB_SWAP_LOG");
  ASSERT_NO_FATAL_FAILURE(StartRealPlatform());
  BeginQuadBatch();
  ClearScreen(0x000004);
  EndQuadBatch();
  EXPECT_EQ(PresentFrame(), 1);
  FreeRuntimeServices();

  std::ifstream log(path);
  std::vector<long long> stamps;
  for (long long stamp = 0; log >> stamp;) stamps.push_back(stamp);
  EXPECT_TRUE(log.eof()) << "a line that is not a number";
  ASSERT_EQ(stamps.size(), copy ? 3u : 0u)
      << "one a present on the copy path, none once the variable is gone";
  for (std::size_t i = 1; i < stamps.size(); ++i) EXPECT_LE(stamps[i - 1], stamps[i]);
  std::remove(path);
}

}  // namespace
