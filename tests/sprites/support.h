// Shared set-up of the sprite tests: a headless platform with a screen and a
// fresh registry, test images, and reading what the quad recorder saw.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/null/null_backend.h"
#include "platform/platform.h"
#include "sprites/sprites.h"
#include "tests/support/headless_platform.h"

// PNG file bytes for an RGBA8 image (rows top first), small enough for a
// test and built without any image library so the decoder is the only one.
inline std::vector<std::uint8_t> MakePng(int width, int height,
                                         const std::vector<std::uint8_t>& rgba) {
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  auto put32 = [](std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int shift = 24; shift >= 0; shift -= 8) v.push_back(static_cast<std::uint8_t>(x >> shift));
  };
  auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put32(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
  };
  std::vector<std::uint8_t> header;
  put32(header, static_cast<std::uint32_t>(width));
  put32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, no interlace
  chunk("IHDR", header);
  std::vector<std::uint8_t> raw;
  for (int row = 0; row < height; ++row) {
    raw.push_back(0);  // filter: none
    const auto* line = rgba.data() + static_cast<std::size_t>(row) * width * 4;
    raw.insert(raw.end(), line, line + static_cast<std::size_t>(width) * 4);
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(packedSize);
  compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()));
  packed.resize(packedSize);
  chunk("IDAT", packed);
  chunk("IEND", {});
  return out;
}

// An opaque image whose every pixel differs from its neighbours.
inline std::vector<std::uint8_t> PatternPixels(int width, int height) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      p[0] = static_cast<std::uint8_t>(x * 7);
      p[1] = static_cast<std::uint8_t>(y * 11);
      p[2] = static_cast<std::uint8_t>(x * y + 3);
      p[3] = 255;
    }
  }
  return rgba;
}

// A blank sprite that can become a quad.
inline int MakeSprite(int width, int height) {
  return CreateBlankSprite(AnyId, width, height, SpriteFlagTexture | SpriteFlagAlpha);
}

// RGBA of one pixel of a sprite as 0xRRGGBBAA, for readable failures.
inline std::uint32_t PixelAt(int sprite, int x, int y) {
  const std::uint8_t* p =
      SpritePixels(sprite) + (static_cast<std::size_t>(y) * GetSpriteWidth(sprite) + x) * 4;
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}

class HeadlessSprites : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartHeadlessPlatform());
    ResetSprites();
    SetViewRotation(0, 0, 0);
    ClearRecordedQuads();
  }
  void TearDown() override { FreeRuntimeServices(); }

  // The quads one draw call handed on, as a frame would draw them.
  std::vector<RecordedQuad> Draw(ObjectId id, float x, float y, std::int32_t alpha = 255) {
    ClearRecordedQuads();
    BeginQuadBatch();
    DrawSpriteObject(id, x, y, alpha);
    EndQuadBatch();
    std::vector<RecordedQuad> quads;
    for (std::size_t i = 0; i < RecordedQuadCount(); ++i) quads.push_back(RecordedQuadAt(i));
    return quads;
  }
};
