/*
 * Builds BMP and PNG files byte by byte in memory and gathers them into two lists, images a
 * decoder must refuse and images it must accept. MakeBmp writes a consistent BMP, and the
 * malformed ones are made by patching header fields of its result afterwards. PNGs go to
 * AssemblePng as lists of chunks, so one bad chunk can sit among good ones. Sides of 8192 and 8193
 * mark the boundary between the two lists.
 */
#include "image_builders.h"

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace {

void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = (v >> 8) & 0xFF;
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes Text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

}  // namespace

Bytes MakeBmp(int width, int height, const BmpOptions& o, const Bytes& pixels) {
  const int bpp = o.bitsPerPixel;
  // The four masks take 16 bytes after the first 40, so 56 is the shortest info header that holds
  // them; 108 leaves the rest zero.
  const std::size_t infoSize = o.alphaMask ? (o.shortHeader ? 56 : 108) : 40;
  const std::size_t paletteBytes = o.palette.size();
  const std::size_t offset = 14 + infoSize + paletteBytes;
  // Rows are rounded up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32
  // gives 3 words, so 12 bytes hold 9 of colour and 3 of zero padding.
  const std::size_t stride = ((static_cast<std::size_t>(width) * bpp + 31) / 32) * 4;
  Bytes b(offset + stride * height, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, static_cast<std::uint32_t>(b.size()));
  Put32(b, 10, static_cast<std::uint32_t>(offset));
  Put32(b, 14, static_cast<std::uint32_t>(infoSize));
  Put32(b, 18, static_cast<std::uint32_t>(width));
  // A negative height marks a top-down file; the cast keeps its two's complement bits, so -2 is
  // written as 0xFFFFFFFE.
  Put32(b, 22, static_cast<std::uint32_t>(o.topDown ? -height : height));
  Put16(b, 26, 1);
  Put16(b, 28, static_cast<std::uint32_t>(bpp));
  Put32(b, 30, o.alphaMask ? 3 : 0);
  Put32(b, 46, o.noColourCount ? 0 : static_cast<std::uint32_t>(paletteBytes / 4));
  // The masks apply to each pixel read as a little-endian 32-bit number, so 0x00FF0000 for red
  // picks byte 2, where the loop below stores it. Changing one means changing the other.
  if (o.alphaMask) {
    Put32(b, 54, 0x00FF0000);
    Put32(b, 58, 0x0000FF00);
    Put32(b, 62, 0x000000FF);
    Put32(b, 66, 0xFF000000);
  }
  if (paletteBytes) std::memcpy(b.data() + 14 + infoSize, o.palette.data(), paletteBytes);
  for (int y = 0; y < height; ++y) {
    const int fileRow = o.topDown ? y : height - 1 - y;
    std::uint8_t* row = b.data() + offset + stride * fileRow;
    for (int x = 0; x < width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * width + x;
      if (bpp == 8) {
        row[x] = pixels[i];
        continue;
      }
      const std::uint8_t* p = &pixels[i * 4];
      std::uint8_t* d = row + x * (bpp / 8);
      d[0] = p[2];
      d[1] = p[1];
      d[2] = p[0];
      if (bpp == 32) d[3] = p[3];
    }
  }
  return b;
}

namespace {

const PngChunk Iend{"IEND"};

// A grey 1-bit image of zero rows, whole and valid.
Bytes BlankOneBitPng(std::uint32_t width, std::uint32_t height) {
  // Each row is a filter byte plus its bits rounded up to bytes: width 8193 needs 1 + 1025 = 1026.
  const std::size_t row = 1 + (width + 7) / 8;
  return AssemblePng({{"IHDR", IhdrData(width, height, 1, PNG_COLOR_TYPE_GRAY)},
                      {"IDAT", ZlibStream(Bytes(row * height, 0))},
                      Iend});
}

// A 1 x 1 RGBA image (one red pixel) with `extra` chunks before its IDAT,
// the given deflate stream (or the pixel's) and the given end.
Bytes TinyRgbaPng(const std::vector<PngChunk>& extra, const Bytes& stream = {},
                  const PngChunk& end = Iend) {
  std::vector<PngChunk> chunks = {{"IHDR", IhdrData(1, 1, 8, PNG_COLOR_TYPE_RGBA)}};
  chunks.insert(chunks.end(), extra.begin(), extra.end());
  // An empty stream stands for the default pixel, a filter byte of 0 and then R, G, B, A, so this
  // helper cannot make an empty IDAT.
  chunks.push_back({"IDAT", stream.empty() ? ZlibStream({0, 255, 0, 0, 255}) : stream});
  chunks.push_back(end);
  return AssemblePng(chunks);
}

// A 2 x 1 palette image of two entries whose pixels hold `indices`.
Bytes TwoEntryPalettePng(std::uint8_t first, std::uint8_t second, const Bytes& trns = {}) {
  std::vector<PngChunk> chunks = {{"IHDR", IhdrData(2, 1, 8, PNG_COLOR_TYPE_PALETTE)},
                                  {"PLTE", {10, 20, 30, 200, 100, 50}}};
  if (!trns.empty()) chunks.push_back({"tRNS", trns});
  chunks.push_back({"IDAT", ZlibStream({0, first, second})});
  chunks.push_back(Iend);
  return AssemblePng(chunks);
}

Bytes SmallBmp(const BmpOptions& options) {
  Bytes pixels(3 * 2 * (options.bitsPerPixel == 8 ? 1 : 4), 1);
  return MakeBmp(3, 2, options, pixels);
}

// A 32-bit bit-field BMP whose info header claims `infoSize` bytes, with the
// pixels moved after it so that nothing else is wrong.
Bytes BmpWithInfoSize(std::uint32_t infoSize) {
  Bytes b = SmallBmp({.bitsPerPixel = 32, .alphaMask = true});
  const std::size_t oldEnd = 14 + 108;
  // Only a size above 108 moves the pixels: 125 inserts 17 zeros at byte 122, and the pixel offset
  // becomes 139. For 64 or 41 the layout stays and just the claimed size changes.
  if (infoSize > 108) b.insert(b.begin() + oldEnd, infoSize - 108, 0);
  Put32(b, 2, static_cast<std::uint32_t>(b.size()));
  Put32(b, 10, static_cast<std::uint32_t>(14 + std::max<std::uint32_t>(infoSize, 108)));
  Put32(b, 14, infoSize);
  return b;
}

}  // namespace

std::vector<HostileImage> HostileImages() {
  constexpr std::size_t Whole = SIZE_MAX;
  std::vector<HostileImage> list;
  // A chunk length of 2^31 - 1 in a 55-byte file, for each chunk libpng
  // would buffer whole, an unknown one and IDAT.
  for (const char* name : {"tEXt", "zTXt", "iTXt", "sPLT", "pCAL", "sCAL", "prVt", "IDAT"}) {
    Bytes file = AssemblePng({{"IHDR", IhdrData(1, 1, 8, PNG_COLOR_TYPE_RGBA)},
                              {name, Text(std::string("Comment\0hello.", 14)), 0x7FFFFFFF}});
    list.push_back({std::string("png-length-2e31-") + name, file, 0, 0});
  }
  // Sides the header promises, with almost nothing to fill them.
  for (std::uint32_t side : {16384u, 8192u}) {
    // 8192 is a permitted side, so that file has to fail on its data: rows of 1025 bytes need
    // 8396800 in all, and the IDAT inflates to 2048, not even two rows.
    list.push_back({"png-" + std::to_string(side) + "-square-tiny-idat-text-padding",
                    AssemblePng({{"IHDR", IhdrData(side, side, 1, PNG_COLOR_TYPE_GRAY)},
                                 {"tEXt", Concat(Text("Comment"), Bytes(32 * 1024, 0))},
                                 {"IDAT", ZlibStream(Bytes(2 * 1024, 0))},
                                 Iend}),
                    0, Whole});
  }
  // This file and the next two are complete, so size alone must get them refused; the 8193 pair
  // tests each side separately.
  list.push_back({"png-16384-square-valid", BlankOneBitPng(16384, 16384), 0, Whole});
  list.push_back({"png-8193x1-valid", BlankOneBitPng(8193, 1), 0, Whole});
  list.push_back({"png-1x8193-valid", BlankOneBitPng(1, 8193), 0, Whole});
  // The one pixel, then 64 MiB more that no row takes.
  Bytes surplus(64u << 20, 0);
  surplus[1] = 255;
  surplus[4] = 255;
  // Deflate shrinks data by at most about 1032 to 1, so this stream takes some 65000 bytes or
  // more, and the 16 KiB cap holds only if the parser stops soon after the pixel is filled.
  list.push_back({"png-surplus-image-data", TinyRgbaPng({}, ZlibStream(surplus)), 4, 16 * 1024});
  list.push_back(
      {"png-trns-longer-than-palette", TwoEntryPalettePng(0, 1, {255, 40, 7}), 0, Whole});
  list.push_back({"png-trns-wrong-length-grey",
                  AssemblePng({{"IHDR", IhdrData(1, 1, 8, PNG_COLOR_TYPE_GRAY)},
                               {"tRNS", {0, 0, 0}},
                               {"IDAT", ZlibStream({0, 9})},
                               Iend}),
                  0, Whole});
  list.push_back({"png-trns-on-rgba", TinyRgbaPng({{"tRNS", {0, 1, 0, 2, 0, 3}}}), 0, Whole});
  // The entries are 0 and 1, so 2 is the first bad index. It comes to light only when the row is
  // decoded, hence the allowance of two RGBA pixels.
  list.push_back({"png-palette-index-one-past", TwoEntryPalettePng(0, 2), 2 * 4, Whole});
  list.push_back({"png-palette-index-255", TwoEntryPalettePng(255, 1), 2 * 4, Whole});
  list.push_back({"png-iend-with-data", TinyRgbaPng({}, {}, {"IEND", {1, 2, 3, 4}}), 4, Whole});
  // BMP headers that no writer makes.
  {
    Bytes b = SmallBmp({.bitsPerPixel = 24});
    Put32(b, 10, 14);
    list.push_back({"bmp-pixel-offset-in-headers", b, 0, Whole});
    b = SmallBmp({.bitsPerPixel = 8, .palette = Bytes(16, 1)});
    Put32(b, 10, 14 + 40 + 8);
    list.push_back({"bmp-pixel-offset-in-palette", b, 0, Whole});
    b = SmallBmp({.bitsPerPixel = 32, .alphaMask = true});
    Put32(b, 10, static_cast<std::uint32_t>(b.size()) + 1);
    list.push_back({"bmp-pixel-offset-past-the-file", b, 0, Whole});
  }
  for (std::uint32_t size : {125u, 64u, 41u}) {
    list.push_back(
        {"bmp-info-header-size-" + std::to_string(size), BmpWithInfoSize(size), 0, Whole});
  }
  list.push_back({"bmp-8193x1", MakeBmp(8193, 1, {}, Bytes(8193 * 4, 1)), 0, Whole});
  return list;
}

std::vector<BudgetImage> BudgetImages() {
  std::vector<BudgetImage> list;
  list.push_back({"png-8192x1", BlankOneBitPng(8192, 1), 8192, 1});
  list.push_back({"png-1x8192", BlankOneBitPng(1, 8192), 1, 8192});
  list.push_back({"png-8192-square", BlankOneBitPng(8192, 8192), 8192, 8192});
  list.push_back({"bmp-8192x1", MakeBmp(8192, 1, {}, Bytes(8192 * 4, 1)), 8192, 1});
  // Twenty zTXt chunks of 7 MiB of text each.
  std::vector<PngChunk> texts;
  // A zTXt body is a keyword, a NUL, a method byte of 0 and a zlib stream. Inflating all twenty
  // would cost 140 MiB for a 1 x 1 image.
  const Bytes text = Concat(Concat(Text("Comment"), Bytes{0, 0}), ZlibStream(Bytes(7u << 20, 'a')));
  for (int i = 0; i < 20; ++i) texts.push_back({"zTXt", text});
  list.push_back({"png-ztxt-20x7MiB", TinyRgbaPng(texts), 1, 1});
  return list;
}
