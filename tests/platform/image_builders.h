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

// Raw PNG assembly, for files that no encoder writes. A chunk's length and
// CRC are computed unless `declaredLength` names the length to claim (the
// data and CRC then stay as given, or are cut short).
struct PngChunk {
  std::string name;
  Bytes data = {};
  long long declaredLength = -1;
};
Bytes AssemblePng(const std::vector<PngChunk>& chunks);
Bytes IhdrData(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType,
               bool interlaced = false);
Bytes ZlibStream(const Bytes& raw);  // deflated at the best ratio

// Files built to cost a decoder far more than the image they show. Each
// carries the most a decoder may spend on it.
struct HostileImage {
  std::string name;  // also the seed file's name
  Bytes file;
  std::size_t pixelBytes = 0;   // output image it may allocate before refusing
  std::size_t parsedBytes = 0;  // most input the PNG parser may consume; 0: the whole file
};
std::vector<HostileImage> HostileImages();  // each one must give no sprite

// Legitimate images at and near the size limit, and one burdened with text
// nobody reads; each must decode to its stated size.
struct BudgetImage {
  std::string name;
  Bytes file;
  int width, height;
};
std::vector<BudgetImage> BudgetImages();
