// Small image files built in memory, so that each test shows the bytes it
// decodes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

struct PngOptions {
  int colourType = 0;  // PNG_COLOR_TYPE_*
  int bitDepth = 8;
  bool interlaced = false;
  // Colour-management chunks a decoder must not act on.
  bool gamma = false;           // gAMA 0.2
  bool chromaticities = false;  // cHRM far from sRGB
  std::string iccProfile = {};  // iCCP from this file, when named
  bool physical = false;        // pHYs 3 x 1
  // Palette images: entries as RGB triples and, when not empty, their alphas.
  std::vector<std::uint8_t> palette = {};
  std::vector<std::uint8_t> paletteAlpha = {};
};

// `samples` holds the stored rows top first, in the file's own layout
// (channels per the colour type; 16-bit samples big-endian).
Bytes MakePng(int width, int height, const PngOptions& options, const Bytes& samples);

struct BmpOptions {
  int bitsPerPixel = 24;  // 8, 24 or 32
  bool topDown = false;
  bool alphaMask = false;                  // 32-bit: a version-4 header with an alpha bit field
  std::vector<std::uint8_t> palette = {};  // 8-bit: B, G, R, 0 per entry
};

// `pixels` holds RGBA rows top first (for 8-bit files one palette index per
// pixel); the builder lays them out as the format stores them: BGR order,
// padded rows, bottom-up unless topDown.
Bytes MakeBmp(int width, int height, const BmpOptions& options, const Bytes& pixels);
