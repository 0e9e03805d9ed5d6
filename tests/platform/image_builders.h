// Small image files built in memory, so that each test shows the bytes it
// decodes: BMP files here, PNG files through tests/support/png_files.h, and
// the hostile and budget sets of both.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/png_files.h"  // Bytes and the PNG builders

struct BmpOptions {
  int bitsPerPixel = 24;  // 8, 24 or 32
  bool topDown = false;
  bool alphaMask = false;                  // 32-bit: a version-4 header with an alpha bit field
  bool shortHeader = false;                // with alphaMask: the 56-byte header, masks its end
  std::vector<std::uint8_t> palette = {};  // 8-bit: B, G, R, 0 per entry
  bool noColourCount = false;              // 8-bit: a colour count of 0, which means 256
};

// `pixels` holds RGBA rows top first (for 8-bit files one palette index per
// pixel); the builder lays them out as the format stores them: BGR order,
// padded rows, bottom-up unless topDown.
Bytes MakeBmp(int width, int height, const BmpOptions& options, const Bytes& pixels);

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
