// The art tool: draws the program's two embedded images and its icon with
// cairo and writes them as PNG files whose every byte is under our control.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Straight (not premultiplied) RGBA, 8 bits per sample, rows top first.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// ---------------------------------------------------------------------------
// Drawing (sheet.cpp, pointer.cpp)
// ---------------------------------------------------------------------------

Image DrawButtonSheet(const std::string& fontPath);  // 280 x 144; empty image when the font fails
Image DrawPointer();                                 // 59 x 109 white arrow head
Image DrawIcon(int size);  // size x size: the lit Start button with the pointer on it

// The sizes of the program's icon (icons/button-bench-SIZE.png), the hicolor
// theme's usual ones.
constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// ---------------------------------------------------------------------------
// Files (png_file.cpp)
// ---------------------------------------------------------------------------

bool ReadFileBytes(const std::string& path,
                   std::vector<std::uint8_t>* bytes);  // false if unreadable

std::string CheckSrgbProfile(const std::vector<std::uint8_t>& profile);
// Empty when `profile` is an RGB display profile with sRGB colorants and the
// sRGB tone curve; otherwise the reason it is not.

bool WritePng(const std::string& path, const Image& image, std::uint32_t pixelsPerMetre,
              const std::vector<std::uint8_t>& iccProfile);
// Writes IHDR (8-bit RGBA, not interlaced), pHYs, iCCP, cHRM (sRGB, D65), a
// single IDAT and IEND, in that order. The same input gives the same bytes.
// False when the file cannot be written.
