// Images from memory through CreateSpriteFromImage: BMP and PNG, pixels as
// stored, the alpha flag, every way a file can be cut short or damaged, and
// what files built to exhaust a decoder cost it.
#include <png.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "image_builders.h"
#include "platform/testing.h"
#include "support.h"

namespace {

using Decoders = HeadlessPlatform;

// A 3 x 2 picture with one black pixel, one translucent pixel and odd colours.
constexpr int W = 3, H = 2;
// The samples are picked to show near misses. (1, 2, 3) has alpha 0 but must keep its colour, and
// (0, 0, 1) is one step from black, so a loose comparison with black would turn it transparent.
const Bytes Rgba = {
    10, 20, 30, 255, 0,   0,   0,   255, 200, 100, 50, 128,  // top row
    1,  2,  3,  0,   255, 255, 255, 255, 0,   0,   1,  255,  // bottom row
};

// Drops every fourth byte unless `alpha` is set, so the 24 bytes of `Rgba` become 18. The input
// must hold whole four-byte pixels.
Bytes Channels(const Bytes& rgba, bool alpha) {
  Bytes out;
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    out.insert(out.end(), rgba.begin() + i, rgba.begin() + i + 3);
    if (alpha) out.push_back(rgba[i + 3]);
  }
  return out;
}

// Alpha as the sprite holds it when the image's own alpha is not kept.
Bytes ColourKeyed(Bytes rgba) {
  // The old alpha plays no part: exact black gets 0 and every other colour 255. So (0, 0, 0, 255)
  // becomes transparent, while (200, 100, 50, 128) and (1, 2, 3, 0) both become opaque.
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i + 3] = rgba[i] == 0 && rgba[i + 1] == 0 && rgba[i + 2] == 0 ? 0 : 255;
  }
  return rgba;
}

// Copies the sprite's pixels as one run of width * height * 4 bytes, 24 for the 3 x 2 picture. A
// sprite without pixels gives an empty vector, so a comparison fails instead of reading through
// null.
Bytes SpriteBytes(int sprite) {
  const std::uint8_t* p = SpritePixels(sprite);
  if (p == nullptr) return {};
  return Bytes(p,
               p + static_cast<std::size_t>(GetSpriteWidth(sprite)) * GetSpriteHeight(sprite) * 4);
}

// Decodes from a heap block of exactly `length` bytes, so that a read past
// the end is a read past the allocation (caught under the sanitizers).
int Decode(const Bytes& file, std::size_t length, int flags = 12) {
  // `length` must not exceed the size of `file`, since the copy below reads that many bytes from
  // it. An empty input still gets a one-byte block, so the decoder is handed a real pointer with
  // length 0.
  std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[length ? length : 1]);
  std::memcpy(exact.get(), file.data(), length);
  return CreateSpriteFromImage(AnyId, exact.get(), length, flags);
}

// Images that carry alpha of their own must come out with it; the others must come out
// colour-keyed. The gAMA and colour profile chunks may not shift a single sample in either group.
TEST_F(Decoders, PngPixelsAsStoredWhateverColourChunksSay) {
  struct Case {
    const char* name;
    PngOptions options;
    Bytes samples;
    Bytes expected;  // sprite pixels with flag 12
  };
  // PNG stores 16-bit samples high byte first. The low byte always differs from the high one, so
  // taking the wrong half shows: 10 is written as 0A 50. Black is written as 00 5A in each channel
  // and is still expected to be keyed, so black is judged on the 8-bit result.
  Bytes rgb16;
  for (std::uint8_t s : Channels(Rgba, false)) {
    rgb16.push_back(s);
    rgb16.push_back(static_cast<std::uint8_t>(s ^ 0x5A));  // low byte: dropped
  }
  // The two zeros must end up transparent and the 1 opaque, once the samples are widened to RGBA
  // and keyed.
  const Bytes gray = {0, 77, 255, 128, 1, 0};
  Bytes grayRgba;
  for (std::uint8_t g : gray) grayRgba.insert(grayRgba.end(), {g, g, g, 255});
  // Packed rows start on a byte boundary. At 4 bits, 0x01 0x20 is indices 0, 1, 2 and a padding
  // nibble; at 1 bit, 0b01000000 is 0, 1, 0 and five padding bits. `paletteAlpha` covers two of
  // three entries, so the third is opaque. With no `paletteAlpha` at all, the black entry is keyed
  // to alpha 0 like any other black.
  const Case cases[] = {
      {"RGBA with gAMA 0.2, cHRM, iCCP and pHYs",
       {.colourType = PNG_COLOR_TYPE_RGBA,
        .gamma = true,
        .chromaticities = true,
        .iccProfile = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc",
        .physical = true},
       Channels(Rgba, true),
       Rgba},
      {"RGB with gAMA 0.2 gets black as transparent colour",
       {.colourType = PNG_COLOR_TYPE_RGB, .gamma = true},
       Channels(Rgba, false),
       ColourKeyed(Rgba)},
      {"16-bit RGB keeps the high bytes",
       {.colourType = PNG_COLOR_TYPE_RGB, .bitDepth = 16},
       rgb16,
       ColourKeyed(Rgba)},
      {"interlaced RGBA",
       {.colourType = PNG_COLOR_TYPE_RGBA, .interlaced = true},
       Channels(Rgba, true),
       Rgba},
      {"gray", {.colourType = PNG_COLOR_TYPE_GRAY, .gamma = true}, gray, ColourKeyed(grayRgba)},
      {"palette with tRNS keeps its alpha",
       {.colourType = PNG_COLOR_TYPE_PALETTE,
        .palette = {10, 20, 30, 0, 0, 0, 200, 100, 50},
        .paletteAlpha = {255, 40}},
       {0, 1, 2, 2, 1, 0},
       {10,  20,  30, 255, 0, 0, 0, 40, 200, 100, 50, 255,  //
        200, 100, 50, 255, 0, 0, 0, 40, 10,  20,  30, 255}},
      {"interlaced 4-bit palette, indices packed two a byte",
       {.colourType = PNG_COLOR_TYPE_PALETTE,
        .bitDepth = 4,
        .interlaced = true,
        .palette = {10, 20, 30, 0, 0, 0, 200, 100, 50},
        .paletteAlpha = {255, 40}},
       {0x01, 0x20, 0x21, 0x00},
       {10,  20,  30, 255, 0, 0, 0, 40, 200, 100, 50, 255,  //
        200, 100, 50, 255, 0, 0, 0, 40, 10,  20,  30, 255}},
      {"1-bit palette without tRNS is opaque",
       {.colourType = PNG_COLOR_TYPE_PALETTE, .bitDepth = 1, .palette = {10, 20, 30, 0, 0, 0}},
       {0b01000000, 0b10000000},
       {10, 20, 30, 255, 0,  0,  0,  0,   10, 20, 30, 255,  //
        0,  0,  0,  0,   10, 20, 30, 255, 10, 20, 30, 255}},
  };
  for (const Case& c : cases) {
    Bytes file = EncodePng(W, H, c.options, c.samples);
    int sprite = Decode(file, file.size());
    ASSERT_NE(sprite, 0) << c.name << ": " << PlatformError();
    EXPECT_EQ(GetSpriteWidth(sprite), W) << c.name;
    EXPECT_EQ(GetSpriteHeight(sprite), H) << c.name;
    EXPECT_EQ(SpriteBytes(sprite), c.expected) << c.name;
  }
}

// Three pixels of 24 bits take 9 bytes, which BMP pads to 12 a row, so a reader with the wrong
// stride gets the second row wrong. Top-down and bottom-up files must give the same sprite.
TEST_F(Decoders, BmpLayouts) {
  struct Case {
    const char* name;
    BmpOptions options;
    Bytes pixels;
    Bytes expected;
  };
  const Bytes opaque = ColourKeyed(Rgba);
  Bytes greys(256 * 4, 0);  // entry i: grey i
  // The fourth byte of each entry stays 0 and must not be read as alpha: entry 128 is expected as
  // (128, 128, 128, 255), and only entry 0, being black, as transparent.
  for (int i = 0; i < 256; ++i) greys[i * 4] = greys[i * 4 + 1] = greys[i * 4 + 2] = i;
  // Palette entries are stored blue, green, red, unused, so 30, 20, 10, 0 is expected as the
  // colour (10, 20, 30). Where there is no alpha mask, the picture's alphas 128 and 0 are expected
  // as 255.
  const Case cases[] = {
      {"24-bit bottom-up", {.bitsPerPixel = 24}, Rgba, opaque},
      {"24-bit top-down", {.bitsPerPixel = 24, .topDown = true}, Rgba, opaque},
      {"32-bit without alpha field", {.bitsPerPixel = 32}, Rgba, opaque},
      {"32-bit with an alpha field keeps alpha",
       {.bitsPerPixel = 32, .alphaMask = true},
       Rgba,
       Rgba},
      {"32-bit, the 56-byte header ending in the four masks, keeps alpha",
       {.bitsPerPixel = 32, .alphaMask = true, .shortHeader = true},
       Rgba,
       Rgba},
      {"8-bit palette",
       {.bitsPerPixel = 8, .palette = {30, 20, 10, 0, 0, 0, 0, 0, 50, 100, 200, 0}},
       {0, 1, 2, 2, 1, 0},
       {10,  20,  30, 255, 0, 0, 0, 0, 200, 100, 50, 255,  //
        200, 100, 50, 255, 0, 0, 0, 0, 10,  20,  30, 255}},
      {"8-bit, colour count 0: all 256 entries",
       {.bitsPerPixel = 8, .palette = greys, .noColourCount = true},
       {255, 0, 128, 254, 1, 255},
       {255, 255, 255, 255, 0, 0, 0, 0,   128, 128, 128, 255,  //
        254, 254, 254, 255, 1, 1, 1, 255, 255, 255, 255, 255}},
  };
  for (const Case& c : cases) {
    Bytes file = MakeBmp(W, H, c.options, c.pixels);
    int sprite = Decode(file, file.size());
    ASSERT_NE(sprite, 0) << c.name;
    EXPECT_EQ(SpriteBytes(sprite), c.expected) << c.name;
  }
}

// Without the alpha flag the file's alpha is replaced by the colour key, not just set to 255: the
// opaque black pixel turns transparent while the translucent one turns opaque. The texture flag
// has no say in it, as the cases with and without it show.
TEST_F(Decoders, AlphaIsKeptOnlyWithFlag8) {
  struct Case {
    Bytes file;
    int flags;
    Bytes expected;
  };
  const Bytes withAlpha =
      EncodePng(W, H, {.colourType = PNG_COLOR_TYPE_RGBA}, Channels(Rgba, true));
  const Bytes bmpAlpha = MakeBmp(W, H, {.bitsPerPixel = 32, .alphaMask = true}, Rgba);
  const Case cases[] = {
      {withAlpha, SpriteFlagTexture | SpriteFlagAlpha, Rgba},
      {withAlpha, SpriteFlagTexture, ColourKeyed(Rgba)},
      {bmpAlpha, SpriteFlagAlpha, Rgba},
      {bmpAlpha, 0, ColourKeyed(Rgba)},
  };
  for (const Case& c : cases) {
    int sprite = Decode(c.file, c.file.size(), c.flags);
    ASSERT_NE(sprite, 0);
    EXPECT_EQ(SpriteBytes(sprite), c.expected) << "flags " << c.flags;
  }
}

// A plain TEST, because the fixture's cases decode PNG files without registering anything
// themselves, so its start would hide the state wanted here. This case therefore has to start and
// free the services itself, and the first PNG must be tried before the decoder is registered.
TEST(DecodersWithoutPng, PngNeedsItsDecoderRegistered) {
  SelectHeadlessMode();
  ASSERT_EQ(InitRuntimeServices(), 1);
  Bytes png = EncodePng(W, H, {.colourType = PNG_COLOR_TYPE_RGBA}, Channels(Rgba, true));
  Bytes bmp = MakeBmp(W, H, {.bitsPerPixel = 24}, Rgba);
  EXPECT_EQ(Decode(png, png.size()), 0);
  const std::string unregistered = PlatformError();
  // The message has to name the call the caller left out, so that a missing registration is not
  // mistaken for a bad file.
  EXPECT_NE(unregistered.find("RegisterPngDecoder"), std::string::npos) << unregistered;
  EXPECT_NE(Decode(bmp, bmp.size()), 0) << "BMP is a base decoder";
  RegisterPngDecoder();
  EXPECT_NE(Decode(png, png.size()), 0);
  // With the decoder there, a damaged PNG is only that.
  Bytes cut(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
  EXPECT_EQ(Decode(cut, cut.size()), 0);
  EXPECT_STREQ(PlatformError(), "the bytes are no image a registered decoder accepts");
  FreeRuntimeServices();
}

// Each file must first decode whole, or the refusals below would prove nothing. A PNG cut inside
// its closing chunk is refused as well, although all its pixel data has been read by then.
TEST_F(Decoders, EveryTruncationGivesNoSprite) {
  const Bytes files[] = {
      EncodePng(W, H, {.colourType = PNG_COLOR_TYPE_RGBA, .gamma = true}, Channels(Rgba, true)),
      EncodePng(W, H, {.colourType = PNG_COLOR_TYPE_RGB, .interlaced = true},
                Channels(Rgba, false)),
      MakeBmp(W, H, {.bitsPerPixel = 24}, Rgba),
      MakeBmp(W, H, {.bitsPerPixel = 32, .alphaMask = true}, Rgba),
      MakeBmp(W, H, {.bitsPerPixel = 8, .palette = Bytes(12, 7)}, {0, 1, 2, 2, 1, 0}),
  };
  for (std::size_t f = 0; f < std::size(files); ++f) {
    ASSERT_NE(Decode(files[f], files[f].size()), 0) << "file " << f << " whole";
    // Starts at 0, so the empty input is covered, and stops one byte short of the whole file.
    for (std::size_t length = 0; length < files[f].size(); ++length) {
      EXPECT_EQ(Decode(files[f], length), 0) << "file " << f << " cut to " << length;
    }
  }
}

// Flips the lowest and then the highest bit of each byte. This includes the gAMA chunk: damage
// there must refuse the file too, even though the expected pixels do not depend on it.
TEST_F(Decoders, EveryDamagedPngByteGivesNoSprite) {
  const Bytes file =
      EncodePng(W, H, {.colourType = PNG_COLOR_TYPE_RGBA, .gamma = true}, Channels(Rgba, true));
  for (std::size_t at = 0; at < file.size(); ++at) {
    for (std::uint8_t flip : {0x01, 0x80}) {
      Bytes damaged = file;
      damaged[at] ^= flip;
      EXPECT_EQ(Decode(damaged, damaged.size()), 0) << "byte " << at << " ^ " << int(flip);
    }
  }
}

TEST_F(Decoders, BmpHeadersThatMakeNoImage) {
  const Bytes good = MakeBmp(W, H, {.bitsPerPixel = 24}, Rgba);
  ASSERT_NE(Decode(good, good.size()), 0);
  // BMP header fields are little-endian: the lowest byte goes first.
  auto put32 = [](Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
  };
  struct Case {
    const char* name;
    std::size_t at;
    std::uint32_t value;
    int width;  // 2 or 4 bytes
  };
  // Each case spoils one field of a file that decodes. Several values aim at 32-bit arithmetic:
  // offset 0xFFFFFFF0 plus the 24 bytes of pixels wraps to 8, width 0x40000000 times 4 wraps to 0,
  // and height 0x80000000 has no positive counterpart in a signed 32-bit integer. Height 200 would
  // need 2400 bytes of rows.
  const Case cases[] = {
      {"signature", 0, 'X', 2},
      {"pixel offset past the end", 10, 0x7FFFFFFF, 4},
      {"pixel offset wrapping", 10, 0xFFFFFFF0u, 4},
      {"header size too small", 14, 12, 4},
      {"header longer than the file", 14, 0x10000, 4},
      {"width 0", 18, 0, 4},
      {"negative width", 18, 0xFFFFFFFDu, 4},
      {"huge width", 18, 0x40000000, 4},
      {"height 0", 22, 0, 4},
      {"huge negative height", 22, 0x80000000u, 4},
      {"planes 2", 26, 2, 2},
      {"4 bits per pixel", 28, 4, 2},
      {"16 bits per pixel", 28, 16, 2},
      {"RLE compression", 30, 1, 4},
      {"more rows than bytes", 22, 200, 4},
  };
  for (const Case& c : cases) {
    Bytes bad = good;
    // Two-byte fields must be written as two bytes. Writing planes as four would also zero the
    // bits per pixel at 28, and the file could then be refused for the wrong reason.
    if (c.width == 2) {
      bad[c.at] = c.value & 0xFF;
      bad[c.at + 1] = (c.value >> 8) & 0xFF;
    } else {
      put32(bad, c.at, c.value);
    }
    EXPECT_EQ(Decode(bad, bad.size()), 0) << c.name;
  }
  // An 8-bit file whose pixel names an entry beyond its palette.
  Bytes indexed = MakeBmp(W, H, {.bitsPerPixel = 8, .palette = Bytes(8, 9)}, {0, 1, 1, 0, 1, 5});
  // Eight palette bytes make two entries, so indices 0 and 1 are valid and only the last pixel, 5,
  // is out of range.
  EXPECT_EQ(Decode(indexed, indexed.size()), 0);
}

TEST_F(Decoders, BytesOfNoKnownFormatGiveNoSprite) {
  const Bytes noise = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
  EXPECT_EQ(Decode(noise, noise.size()), 0);
  // A null pointer is refused even when the length claims 100 bytes, and a reason is left to be
  // read.
  EXPECT_EQ(CreateSpriteFromImage(AnyId, nullptr, 100, 12), 0);
  EXPECT_STRNE(PlatformError(), "");
}

// Each hostile file is refused within what it may cost. The times are
// printed for the record, not judged: the work is bounded instead, by the
// pixel memory allocated and the input the PNG parser consumed.
TEST_F(Decoders, HostileFilesGiveNoSpriteWithinTheirCost) {
  std::printf("%-44s %9s %6s %10s %10s %9s %9s\n", "file", "bytes", "sprite", "peak B", "pixels B",
              "parsed B", "us");
  for (const HostileImage& h : HostileImages()) {
    const auto start = std::chrono::steady_clock::now();
    const int sprite = Decode(h.file, h.file.size());
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    // Taken straight after the decode, since the figures describe the latest one only.
    const DecodeCost cost = LastDecodeCost();
    std::printf("%-44s %9zu %6d %10zu %10zu %9zu %9lld\n", h.name.c_str(), h.file.size(), sprite,
                cost.peakBytes, cost.pixelBytes, cost.bytesParsed, static_cast<long long>(us));
    EXPECT_EQ(sprite, 0) << h.name;
    // Every image states its own allowance. The peak may exceed the pixel allowance only by the
    // fixed overhead, so scratch memory cannot grow with the size a header claims.
    EXPECT_LE(cost.pixelBytes, h.pixelBytes) << h.name;
    EXPECT_LE(cost.peakBytes, h.pixelBytes + MaxDecodeOverhead) << h.name;
    EXPECT_LE(cost.bytesParsed, h.parsedBytes) << h.name;
  }
}

// The counterpart of the hostile files: these must decode, and their pixel memory is checked for
// equality, not just against a ceiling.
TEST_F(Decoders, ImagesWithinTheLimitCostTheirPixelsAndLittleMore) {
  for (const BudgetImage& b : BudgetImages()) {
    const auto start = std::chrono::steady_clock::now();
    const int sprite = Decode(b.file, b.file.size());
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    const DecodeCost cost = LastDecodeCost();
    // Printed before the sprite is checked, so that a refused image still leaves its figures in
    // the output.
    std::printf("%-44s %9zu bytes: %d x %d, peak %zu B, %lld us\n", b.name.c_str(), b.file.size(),
                GetSpriteWidth(sprite), GetSpriteHeight(sprite), cost.peakBytes,
                static_cast<long long>(us));
    ASSERT_NE(sprite, 0) << b.name << ": " << PlatformError();
    EXPECT_EQ(GetSpriteWidth(sprite), b.width) << b.name;
    EXPECT_EQ(GetSpriteHeight(sprite), b.height) << b.name;
    const std::size_t pixelBytes = static_cast<std::size_t>(b.width) * b.height * 4;
    EXPECT_EQ(cost.pixelBytes, pixelBytes) << b.name;
    EXPECT_LE(cost.peakBytes, pixelBytes + MaxDecodeOverhead) << b.name;
    // Freed on each turn so that the pixels of these images do not pile up over the loop.
    FreeSprite(sprite);
  }
  const Bytes red = {255, 0, 0, 255};
  // Relies on the last entry of `BudgetImages()` being a single red pixel: the four bytes are the
  // whole sprite. An image added to that list belongs before it.
  const BudgetImage text = BudgetImages().back();
  EXPECT_EQ(SpriteBytes(Decode(text.file, text.file.size())), red) << text.name;
}

// Two limits apply to each side: the fixed `MaxSpriteSide`, and the device's own once it is set.
// Both blank sprites and decoded images must obey the device's.
TEST_F(Decoders, SpriteSidesStayWithinTheDevicesTextures) {
  EXPECT_EQ(CreateBlankSprite(AnyId, MaxSpriteSide + 1, 1, 12), 0);
  EXPECT_EQ(CreateBlankSprite(AnyId, 1, MaxSpriteSide + 1, 12), 0);
  const Bytes wide = MakeBmp(100, 1, {}, Bytes(100 * 4, 9));
  const Bytes wider = MakeBmp(101, 1, {}, Bytes(101 * 4, 9));
  SetDeviceTextureLimit(100);
  // The limit is inclusive: a side of 100 passes and 101 does not, for widths here and heights
  // below.
  EXPECT_NE(Decode(wide, wide.size()), 0);
  EXPECT_EQ(Decode(wider, wider.size()), 0);
  EXPECT_NE(CreateBlankSprite(AnyId, 1, 100, 12), 0);
  EXPECT_EQ(CreateBlankSprite(AnyId, 1, 101, 12), 0);
  // The next start knows no device until it opens one.
  FreeRuntimeServices();
  // The 101-pixel image refused above must decode after the restart, which shows that the limit of
  // 100 did not outlive the services.
  ASSERT_NO_FATAL_FAILURE(StartHeadlessPlatform());
  EXPECT_NE(Decode(wider, wider.size()), 0);
}

}  // namespace
