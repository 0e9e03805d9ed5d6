// Test-only access to the platform's state that no program needs
// (platform/testing.cpp). Tests include it beside the public headers.
#pragma once

#include <cstddef>
#include <cstdint>

// Copies the screen's back buffer (what the quads and clears so far drew,
// pending quads included) as RGBA8, rows top first, into `rgba`, which holds
// width x height x 4 bytes of the open screen. 1 on success; 0 headless or
// without a screen.
int ReadScreenPixels(std::uint8_t* rgba);

namespace platform_internal {
// PC set-1 code of an SDL scancode, 0 when it has none: the real backend's
// table behind the keyboard snapshots.
int PcScanCodeOf(int sdlScancode);
// Largest texture side of the device, as the GL renderer reports it when its
// screen opens (sprites are limited to it); a test can stand in for a device.
// Back to MaxSpriteSide when the services end.
void SetDeviceTextureLimit(int side);
}  // namespace platform_internal

// PresentFrame calls that drew and swapped since the services started, in
// real and headless mode alike; a frame equal to the one on screen adds none.
std::uint64_t PresentsSwapped();

// What the last CreateSpriteFromImage cost its decoders (the most any one of
// them held).
struct DecodeCost {
  std::size_t peakBytes = 0;    // most memory held at once, output image included
  std::size_t pixelBytes = 0;   // output image allocated; 0: refused before any pixel memory
  std::size_t bytesParsed = 0;  // input bytes the PNG parser consumed; 0 when it never ran
};
DecodeCost LastDecodeCost();
