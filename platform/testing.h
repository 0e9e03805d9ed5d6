// The tests' readers of the platform's state that no program needs
// (platform/testing.cpp, the platform_testing library). Tests include it
// beside the public headers; no production file can reach it.
#pragma once

#include <cstddef>
#include <cstdint>

// Copies the screen's back buffer (what the quads and clears so far drew,
// pending quads included) as RGBA8, rows top first, into `rgba`, which holds
// width x height x 4 bytes of the open screen. 1 on success; 0 headless or
// without a screen.
int ReadScreenPixels(std::uint8_t* rgba);

// PC set-1 code of an SDL scancode, 0 when it has none: the real backend's
// table behind the keyboard snapshots.
int PcScanCodeOf(int sdlScancode);

// Stands in for a device whose largest texture side is `side`, as the GL
// renderer reports one when its screen opens: sprites are limited to it until
// the services end, and the null backend's screens too.
void SetDeviceTextureLimit(int side);

// PresentFrame calls that drew and swapped since the services started, in
// real and headless mode alike; a frame equal to the one on screen adds none.
std::uint64_t PresentsSwapped();

// What the presents since the services started drew and showed, in real and
// headless mode alike (headless counts as a window presented in parts).
// BB_PRESENT_STATS=1 writes them to standard error when the services end.
struct PresentStats {
  std::uint64_t partialPresents = 0;  // presents that drew and showed only where the frame changed
  std::uint64_t pixelsRedrawn = 0;    // screen pixels cleared and drawn again (whole: the screen)
  std::uint64_t quadPixels = 0;  // pixels of those each drawn quad can reach, summed over quads
  std::uint64_t pixelsPresented = 0;  // pixels handed to the window system
  std::uint64_t unseenPresents =
      0;  // presents neither drawn nor shown: nobody could see the window
};
PresentStats PresentStatistics();
// Whether the window waits for the next present to be drawn again (an
// expose came while it could not be shown from what is kept).
bool RepaintPending();
// The open screen's present path: "whole", "copy", "picture" or "swap"
// (headless: the one HeadlessSetPresentPath asked for, "copy" unless); ""
// without a screen.
const char* PresentPathName();

// The screen rectangles the last swapping present drew and showed (screen
// pixels, y down), disjoint or nearly; `whole` when that was the screen.
struct PresentedRect {
  int x, y, width, height;
  bool operator==(const PresentedRect&) const = default;
};
struct PresentedDamage {
  bool whole = false;
  int count = 0;
  PresentedRect rects[8] = {};
};
PresentedDamage LastPresentDamage();

// What the last CreateSpriteFromImage cost its decoders (the most any one of
// them held).
struct DecodeCost {
  std::size_t peakBytes = 0;    // most memory held at once, output image included
  std::size_t pixelBytes = 0;   // output image allocated; 0: refused before any pixel memory
  std::size_t bytesParsed = 0;  // input bytes the PNG parser consumed; 0 when it never ran
};
DecodeCost LastDecodeCost();
