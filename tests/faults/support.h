// What the fault tests need beyond the end-to-end harness: another X client's
// window, a timed burst of pointer input, the swap log of the preloaded shim,
// and a few ways of reading a screenshot.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

// Paths fixed when the tests are built.
std::string XWindowPath();   // bb-xwindow
std::string XBurstPath();    // bb-xburst
std::string SwapShimPath();  // bb-swap-shim.so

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

// The swap log written by the shim, as NowMs() milliseconds.
std::vector<double> ReadSwapLog(const std::string& path);

struct Box {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // columns x0..x1-1, rows y0..y1-1
};
bool operator==(const Box& a, const Box& b);
void PrintTo(const Box& box, std::ostream* os);  // for gtest messages

// Smallest box holding every pixel of `area` that is not black; empty (all 0)
// when there is none.
Box NonBlackBox(const Image& image, const Box& area);
// What the screen shows at (x, y), width x height: unlike a grab of one
// window, this includes whatever other window lies on top.
bool GrabScreen(const std::string& display, int x, int y, int width, int height, Image& image);

// Largest channel difference of two pictures over `area`, left out `except`.
int MaxDifference(const Image& a, const Image& b, const Box& area, const Box& except = {});
// Pixels of `area` that are exactly white.
int WhitePixels(const Image& image, const Box& area);
// Pixels of `area` that are exactly 0xRRGGBB.
int PixelsOfColour(const Image& image, const Box& area, std::uint32_t colour);

// The scene's five buttons in list order. The 70 x 70 block of each, along
// the top of the screen, shows its resting cell over black with its lit cell
// on top at the button's fade level.
enum SceneButton { Links, Start, Level, Stop, Rechts, SceneButtonCount };
inline constexpr Box ButtonRow{0, 0, 350, 70};
Box ButtonBlock(int button);

struct ButtonFit {
  int level = -1;       // the fade level (0..255) that explains the block best
  int maxError = 1000;  // worst channel difference from the block at that level
};
// Judged against the button sheet the program carries, decoded apart from
// the program's own decoder. A block that is not the button's (a cover left
// on it, an unpainted area) shows as a large maxError.
// Only the block's pixels inside `within` (screen coordinates) count, when
// it is given: leave out what the pointer covers.
ButtonFit FitButton(const Image& shot, int button, const Box& within = {});
// What the GPU's rounding of modulate and blend leaves in maxError, and in
// the fitted level of a block drawn at one level.
inline constexpr int FitChannelError = 3;
inline constexpr int FitLevelError = 2;
