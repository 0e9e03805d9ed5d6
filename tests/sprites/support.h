// Shared set-up of the sprite tests: a headless platform with a screen and a
// fresh registry, test images (as PNG files through RgbaPng), and reading
// what the quad recorder saw.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/null/null_backend.h"
#include "platform/platform.h"
#include "sprites/sprites.h"
#include "tests/support/headless_platform.h"
#include "tests/support/png_files.h"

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
