// The embedded images: their file layout, their decoding, and the geometry the
// buttons and the pointer rely on, read from the alpha channel.
#include "assets/images.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/null/null_backend.h"
#include "platform/platform.h"
#include "tests/support/png_files.h"

namespace {

struct Embedded {
  const char* name;
  const std::uint8_t* bytes;
  std::size_t size;
  const char* file;  // committed source of the array
  png_uint_32 width, height;
};

const Embedded kImages[] = {
    {"ButtonSheetImage", ButtonSheetImage, ButtonSheetImageSize, "button_sheet.png", 280, 144},
    {"PointerImage", PointerImage, PointerImageSize, "pointer.png", 59, 109},
};

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const DecodedPng& Sheet() {
  static const DecodedPng d =
      ReadPngSamples(ButtonSheetImage, ButtonSheetImageSize, PngSamples::AsStored);
  return d;
}

const DecodedPng& Pointer() {
  static const DecodedPng d = ReadPngSamples(PointerImage, PointerImageSize, PngSamples::AsStored);
  return d;
}

// ---------------------------------------------------------------------------
// Files and decoding
// ---------------------------------------------------------------------------

TEST(EmbeddedImages, ArraysHoldTheCommittedFilesWhole) {
  for (const Embedded& image : kImages) {
    SCOPED_TRACE(image.name);
    std::vector<std::uint8_t> committed = ReadFile(std::string(ASSETS_DIR) + "/" + image.file);
    ASSERT_FALSE(committed.empty());
    EXPECT_EQ(std::vector<std::uint8_t>(image.bytes, image.bytes + image.size), committed);
  }
}

TEST(EmbeddedImages, ChunksComeInTheFixedOrderWithOneIdat) {
  std::vector<std::vector<std::uint8_t>> profiles, chromaticities;
  for (const Embedded& image : kImages) {
    SCOPED_TRACE(image.name);
    const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    ASSERT_GE(image.size, 8u);
    EXPECT_EQ(std::memcmp(image.bytes, signature, 8), 0);
    std::size_t rest = 0;
    std::vector<PngChunk> chunks = ReadChunks(image.bytes, image.size, &rest);
    std::vector<std::string> types;
    for (const PngChunk& c : chunks) types.push_back(c.name);
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "pHYs", "iCCP", "cHRM", "IDAT", "IEND"}));
    EXPECT_EQ(rest, 0u) << "bytes after IEND";
    ASSERT_EQ(chunks.size(), 6u);
    const std::vector<std::uint8_t>& ihdr = chunks[0].data;
    ASSERT_EQ(ihdr.size(), 13u);
    EXPECT_EQ(Be32(&ihdr[0]), image.width);
    EXPECT_EQ(Be32(&ihdr[4]), image.height);
    EXPECT_EQ((std::vector<int>(ihdr.begin() + 8, ihdr.end())), (std::vector<int>{8, 6, 0, 0, 0}))
        << "bit depth, colour type, compression, filter, interlace";
    profiles.push_back(chunks[2].data);
    chromaticities.push_back(chunks[3].data);

    // cHRM: D65 white point and the sRGB primaries, in units of 1e-5.
    ASSERT_EQ(chunks[3].data.size(), 32u);
    const std::uint32_t srgb[8] = {31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Be32(&chunks[3].data[4 * i]), srgb[i]) << "value " << i;
  }
  EXPECT_EQ(profiles[0], profiles[1]);
  EXPECT_EQ(chromaticities[0], chromaticities[1]);
}

TEST(EmbeddedImages, ProfileIsAnRgbDisplayProfileWithSrgbColorants) {
  for (const Embedded& image : kImages) {
    SCOPED_TRACE(image.name);
    const DecodedPng d = ReadPngSamples(image.bytes, image.size, PngSamples::AsStored);
    ASSERT_TRUE(d.ok);
    const std::vector<std::uint8_t>& p = d.profile;
    ASSERT_GE(p.size(), 132u);
    EXPECT_EQ(Be32(&p[0]), p.size());
    EXPECT_EQ(std::string(p.begin() + 12, p.begin() + 24), "mntrRGB XYZ ");
    EXPECT_EQ(std::string(p.begin() + 36, p.begin() + 40), "acsp");
    // The red colorant, adapted to D50: (0.4361, 0.2225, 0.0139).
    std::uint32_t tags = Be32(&p[128]);
    bool sawRed = false;
    ASSERT_LE(132 + 12 * std::size_t{tags}, p.size());
    for (std::uint32_t i = 0; i < tags; ++i) {
      const std::uint8_t* entry = &p[132 + 12 * i];
      if (std::memcmp(entry, "rXYZ", 4) != 0) continue;
      std::uint32_t offset = Be32(entry + 4);
      ASSERT_LE(offset + 20u, p.size());
      const std::uint8_t* xyz = &p[offset + 8];
      EXPECT_NEAR(std::int32_t(Be32(xyz)) / 65536.0, 0.4361, 0.002);
      EXPECT_NEAR(std::int32_t(Be32(xyz + 4)) / 65536.0, 0.2225, 0.002);
      EXPECT_NEAR(std::int32_t(Be32(xyz + 8)) / 65536.0, 0.0139, 0.002);
      sawRed = true;
    }
    EXPECT_TRUE(sawRed);
  }
}

TEST(EmbeddedImages, DecodeToTheirSizesAsEightBitRgbaWithoutComplaint) {
  for (const Embedded& image : kImages) {
    SCOPED_TRACE(image.name);
    const DecodedPng d = ReadPngSamples(image.bytes, image.size, PngSamples::AsStored);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, image.width);
    EXPECT_EQ(d.height, image.height);
    EXPECT_EQ(d.bitDepth, 8);
    EXPECT_EQ(d.colourType, PNG_COLOR_TYPE_RGB_ALPHA);
    EXPECT_EQ(d.interlace, PNG_INTERLACE_NONE);
    EXPECT_EQ(d.rgba.size(), std::size_t(image.width) * image.height * 4);
    EXPECT_TRUE(d.warnings.empty()) << d.warnings.front();
  }
}

// The program's own decoder must hand over the stored samples untouched: no
// gamma, chromaticity or profile correction although the files carry all three.
TEST(EmbeddedImages, PlatformDecoderKeepsTheStoredSamples) {
  SelectHeadlessMode();
  ASSERT_EQ(InitRuntimeServices(), 1);
  RegisterPngDecoder();
  StartSpriteService();
  for (const Embedded& image : kImages) {
    SCOPED_TRACE(image.name);
    const DecodedPng plain = ReadPngSamples(image.bytes, image.size, PngSamples::AsStored);
    ASSERT_TRUE(plain.ok);
    int sprite =
        CreateSpriteFromImage(AnyId, image.bytes, image.size, SpriteFlagTexture | SpriteFlagAlpha);
    ASSERT_NE(sprite, 0) << PlatformError();
    EXPECT_EQ(GetSpriteWidth(sprite), int(image.width));
    EXPECT_EQ(GetSpriteHeight(sprite), int(image.height));
    const std::uint8_t* pixels = SpritePixels(sprite);
    ASSERT_NE(pixels, nullptr);
    EXPECT_TRUE(std::equal(plain.rgba.begin(), plain.rgba.end(), pixels));
  }
  FreeRuntimeServices();
}

// ---------------------------------------------------------------------------
// The button sheet
// ---------------------------------------------------------------------------

struct Box {
  int x0, x1, y0, y1;  // inclusive; x0 > x1 when empty
};

// Bounding box of the alpha-255 pixels in sheet columns cx..cx+69 and the 70
// rows starting at `top`, in coordinates relative to (cx, top). Rows past the
// sheet wrap around, as the texture addressing does.
Box OpaqueBox(int cx, int top) {
  Box b = {70, -1, 70, -1};
  for (int j = 0; j < 70; ++j) {
    for (int i = 0; i < 70; ++i) {
      if (Sheet().Alpha(cx + i, (top + j) % 144) != 255) continue;
      b.x0 = std::min(b.x0, i), b.x1 = std::max(b.x1, i);
      b.y0 = std::min(b.y0, j), b.y1 = std::max(b.y1, j);
    }
  }
  return b;
}

struct Centre {
  double x, y;
  int count;
};

Centre OpaqueCentre(int cx, int top) {
  Centre c = {0, 0, 0};
  for (int j = 0; j < 70; ++j) {
    for (int i = 0; i < 70; ++i) {
      if (Sheet().Alpha(cx + i, (top + j) % 144) != 255) continue;
      c.x += i, c.y += j, ++c.count;
    }
  }
  if (c.count > 0) c.x /= c.count, c.y /= c.count;
  return c;
}

class ButtonSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Sheet().ok);
    ASSERT_EQ(Sheet().width, 280u);
    ASSERT_EQ(Sheet().height, 144u);
  }
};

TEST_F(ButtonSheet, EachCellsOpaqueDiscFillsTheBoxOfTheTable) {
  struct Cell {
    int x, y;
    Box disc;  // within the cell
  };
  const Cell cells[] = {
      {0, 0, {7, 64, 8, 64}},    {70, 0, {3, 59, 8, 64}},   {140, 0, {3, 59, 7, 63}},
      {210, 0, {7, 63, 8, 64}},  {0, 70, {7, 64, 7, 64}},   {70, 70, {2, 60, 7, 64}},
      {140, 70, {2, 59, 2, 59}}, {210, 70, {6, 63, 3, 60}},
  };
  for (const Cell& cell : cells) {
    SCOPED_TRACE(::testing::Message() << "cell (" << cell.x << ", " << cell.y << ")");
    Box got = OpaqueBox(cell.x, cell.y);
    EXPECT_NEAR(got.x0, cell.disc.x0, 1);
    EXPECT_NEAR(got.x1, cell.disc.x1, 1);
    EXPECT_NEAR(got.y0, cell.disc.y0, 1);
    EXPECT_NEAR(got.y1, cell.disc.y1, 1);
    // A disc, not a ring or a square: the opaque pixels fill the ellipse
    // inscribed in their box, and the box's middle is opaque.
    double ellipse = M_PI / 4 * (got.x1 - got.x0 + 1) * (got.y1 - got.y0 + 1);
    EXPECT_NEAR(OpaqueCentre(cell.x, cell.y).count, ellipse, ellipse * 0.03);
    EXPECT_EQ(Sheet().Alpha(cell.x + (got.x0 + got.x1) / 2, cell.y + (got.y0 + got.y1) / 2), 255);
  }
}

// Each button draws its resting cell and then, through its overlay rectangle,
// its lit cell on top. The Level and Stop overlays start at y = 210, past the
// sheet, and wrap; the lit disc must still land on the resting disc.
TEST_F(ButtonSheet, OverlaysPutTheLitDiscOnTheRestingDisc) {
  struct Column {
    const char* label;
    int x;
    int overlayY;  // overlay rectangle's y as the buttons give it
  };
  const Column columns[] = {
      {"1 : 1", 0, 70}, {"Start", 70, 70}, {"Level", 140, 210}, {"Stop", 210, 210}};
  for (const Column& column : columns) {
    SCOPED_TRACE(column.label);
    Centre resting = OpaqueCentre(column.x, 0);
    Centre lit = OpaqueCentre(column.x, column.overlayY % 144);
    ASSERT_GT(resting.count, 2000);
    ASSERT_GT(lit.count, 2000);
    EXPECT_NEAR(lit.x, resting.x, 0.5);
    EXPECT_NEAR(lit.y, resting.y, 0.5);
  }
}

TEST_F(ButtonSheet, CellCornersAreFullyTransparent) {
  for (int cy : {0, 70}) {
    for (int cx : {0, 70, 140, 210}) {
      for (int corner = 0; corner < 4; ++corner) {
        int x0 = cx + (corner & 1 ? 66 : 0), y0 = cy + (corner & 2 ? 66 : 0);
        for (int y = y0; y < y0 + 4; ++y) {
          for (int x = x0; x < x0 + 4; ++x) {
            EXPECT_EQ(Sheet().Alpha(x, y), 0) << "pixel (" << x << ", " << y << ")";
          }
        }
      }
    }
  }
}

// The shadow is soft and wide: every edge of every cell carries some of it.
TEST_F(ButtonSheet, ShadowsReachEveryCellEdge) {
  for (int cy : {0, 70}) {
    for (int cx : {0, 70, 140, 210}) {
      SCOPED_TRACE(::testing::Message() << "cell (" << cx << ", " << cy << ")");
      int top = 0, bottom = 0, left = 0, right = 0;
      for (int k = 0; k < 70; ++k) {
        top = std::max(top, Sheet().Alpha(cx + k, cy));
        bottom = std::max(bottom, Sheet().Alpha(cx + k, cy + 69));
        left = std::max(left, Sheet().Alpha(cx, cy + k));
        right = std::max(right, Sheet().Alpha(cx + 69, cy + k));
      }
      EXPECT_GT(top, 0);
      EXPECT_GT(bottom, 0);
      EXPECT_GT(left, 0);
      EXPECT_GT(right, 0);
      // Nothing but shadow reaches the edge: no part of the disc itself.
      EXPECT_LT(std::max({top, bottom, left, right}), 160);
    }
  }
}

TEST_F(ButtonSheet, RowsBelowTheGridHoldOnlyFaintBlackShadow) {
  int strongest = 0;
  for (int y = 140; y < 144; ++y) {
    for (int x = 0; x < 280; ++x) {
      const std::uint8_t* p = Sheet().Pixel(x, y);
      strongest = std::max(strongest, int(p[3]));
      EXPECT_LE(p[3], 44) << "pixel (" << x << ", " << y << ")";
      if (p[3] > 0) {
        EXPECT_EQ(p[0] + p[1] + p[2], 0) << "pixel (" << x << ", " << y << ")";
      }
    }
  }
  EXPECT_GT(strongest, 0) << "the lit row's shadows end abruptly at row 139";
}

// The lit looks must read as lit: brighter faces than their resting looks
// (brightness as the strongest channel, so that a red face counts in full).
TEST_F(ButtonSheet, LitFacesAreBrighterThanRestingFaces) {
  auto brightness = [](int cx, int cy) {
    Centre c = OpaqueCentre(cx, cy);
    // A ring around the face's middle, clear of the label and the outer ring.
    double sum = 0;
    int n = 0;
    for (int j = 0; j < 70; ++j) {
      for (int i = 0; i < 70; ++i) {
        double r = std::hypot(i - c.x, j - c.y);
        if (r < 17 || r > 20) continue;
        const std::uint8_t* p = Sheet().Pixel(cx + i, cy + j);
        sum += std::max({p[0], p[1], p[2]});
        ++n;
      }
    }
    return sum / n;
  };
  for (int cx : {0, 70, 140, 210}) {
    SCOPED_TRACE(::testing::Message() << "column " << cx);
    EXPECT_GT(brightness(cx, 70), brightness(cx, 0) + 30);
  }
}

// A label that moved between the two looks would show twice while the lit
// look fades in: the letters' black cores must coincide through the overlay.
TEST_F(ButtonSheet, LabelsOfBothLooksCoincideThroughTheOverlay) {
  for (int cx : {0, 70, 140, 210}) {
    SCOPED_TRACE(::testing::Message() << "column " << cx);
    int overlayTop = (cx < 140 ? 70 : 210) % 144;
    Centre centre = OpaqueCentre(cx, 0);
    int both = 0, either = 0;
    for (int j = 0; j < 70; ++j) {
      for (int i = 0; i < 70; ++i) {
        if (std::hypot(i - centre.x, j - centre.y) > 18) continue;  // clear of the ring
        auto ink = [](const std::uint8_t* p) { return p[3] == 255 && p[0] + p[1] + p[2] < 90; };
        bool resting = ink(Sheet().Pixel(cx + i, j));
        bool lit = ink(Sheet().Pixel(cx + i, (overlayTop + j) % 144));
        both += resting && lit;
        either += resting || lit;
      }
    }
    ASSERT_GT(either, 40) << "no label found";
    EXPECT_GT(double(both) / either, 0.9);
  }
}

// ---------------------------------------------------------------------------
// The pointer
// ---------------------------------------------------------------------------

TEST(PointerImage, WhiteArrowHeadWithItsTipOnPixelFiveZero) {
  const DecodedPng& p = Pointer();
  ASSERT_TRUE(p.ok);
  ASSERT_EQ(p.width, 59u);
  ASSERT_EQ(p.height, 109u);
  Box visible = {59, -1, 109, -1};
  int rightmostRow = -1, lowestColumn = -1;
  for (int y = 0; y < 109; ++y) {
    for (int x = 0; x < 59; ++x) {
      const std::uint8_t* px = p.Pixel(x, y);
      if (px[3] == 0) continue;
      EXPECT_EQ(px[0] & px[1] & px[2], 255) << "pixel (" << x << ", " << y << ") is not white";
      if (x > visible.x1) rightmostRow = y;
      if (y > visible.y1) lowestColumn = x;
      visible.x0 = std::min(visible.x0, x), visible.x1 = std::max(visible.x1, x);
      visible.y0 = std::min(visible.y0, y), visible.y1 = std::max(visible.y1, y);
    }
  }
  EXPECT_GE(visible.x0, 4);
  EXPECT_LE(visible.x1, 45);
  EXPECT_EQ(visible.y0, 0);
  EXPECT_LE(visible.y1, 53);
  // The three corners of the arrow head.
  EXPECT_GE(p.Alpha(5, 0), 64) << "tip";
  for (int x = 0; x < 5; ++x) EXPECT_EQ(p.Alpha(x, 0), 0) << "left of the tip, column " << x;
  EXPECT_GE(visible.x1, 43);
  EXPECT_NEAR(rightmostRow, 35, 2) << "right corner";
  EXPECT_GE(visible.y1, 51);
  EXPECT_NEAR(lowestColumn, 17, 2) << "lower left corner";
  // Solid inside, antialiased along the edges.
  EXPECT_EQ(p.Alpha(20, 30), 255);
  int partial = 0;
  for (std::size_t i = 3; i < p.rgba.size(); i += 4) partial += p.rgba[i] > 0 && p.rgba[i] < 255;
  EXPECT_GT(partial, 100);
}

}  // namespace
