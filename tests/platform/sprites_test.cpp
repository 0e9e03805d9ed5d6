// Blank sprites and DrawBox.
#include <vector>

#include "support.h"

namespace {

using Sprites = HeadlessPlatform;

// Reads rows from the top with no gap between them, four bytes a pixel, the first byte lowest,
// which gives the same layout as the colours passed to DrawBox. An unknown sprite has width 0, so
// its null pointer is not read.
std::vector<std::uint32_t> Pixels(int sprite) {
  const std::uint8_t* p = SpritePixels(sprite);
  std::vector<std::uint32_t> out;
  for (int i = 0; i < GetSpriteWidth(sprite) * GetSpriteHeight(sprite); ++i, p += 4) {
    // The cast comes before the shift because a byte of 0x80 or more shifted by 24 would not fit a
    // signed int.
    out.push_back(p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24);
  }
  return out;
}

TEST_F(Sprites, BlankSpriteIsOpaqueBlack) {
  for (int flags : {0, 4, 8, 12}) {
    int sprite = CreateBlankSprite(AnyId, 5, 3, flags);
    ASSERT_NE(sprite, 0);
    EXPECT_EQ(GetSpriteWidth(sprite), 5);
    EXPECT_EQ(GetSpriteHeight(sprite), 3);
    EXPECT_EQ(Pixels(sprite), std::vector<std::uint32_t>(15, 0xFF000000u)) << "flags " << flags;
  }
  EXPECT_EQ(CreateBlankSprite(AnyId, 0, 3, 12), 0);
  EXPECT_EQ(CreateBlankSprite(AnyId, 3, -1, 12), 0);
}

TEST_F(Sprites, DrawBoxReplacesPixelsClippedToTheSprite) {
  int sprite = CreateBlankSprite(AnyId, 4, 3, 12);
  ASSERT_EQ(BeginSpriteDrawing(sprite), 1);
  SetDrawingMode(DrawModeReplace);
  EXPECT_EQ(DrawingWidth(), 4);
  EXPECT_EQ(DrawingHeight(), 3);
  DrawBox(1, 0, 2, 2, 0x80332211u);    // translucent colour replaces, alpha included
  // Clipping leaves column 3 in rows 1 and 2 of this box. The next one covers columns -5 to 0, so
  // just column 0 of row 2 is painted.
  DrawBox(3, 1, 10, 10, 0xFF0000FFu);  // runs off the right and bottom
  DrawBox(-5, 2, 6, 1, 0x0000FF00u);   // starts left of the sprite, alpha 0
  DrawBox(2, 2, 0, 1, 0xFFFFFFFFu);    // empty
  DrawBox(2, 2, -3, 1, 0xFFFFFFFFu);   // negative size: nothing
  EndDrawing();
  // Outside BeginSpriteDrawing and EndDrawing there is no target, and its width reads as 0.
  EXPECT_EQ(DrawingWidth(), 0);
  const std::uint32_t B = 0xFF000000u, T = 0x80332211u, R = 0xFF0000FFu, G = 0x0000FF00u;
  const std::vector<std::uint32_t> expected = {
      B, T, T, B,  //
      B, T, T, R,  //
      G, B, B, R,  //
  };
  EXPECT_EQ(Pixels(sprite), expected);
}

TEST_F(Sprites, IdsAndFreeing) {
  int a = CreateBlankSprite(AnyId, 2, 2, 12);
  int b = CreateBlankSprite(AnyId, 2, 2, 12);
  EXPECT_NE(a, b);
  EXPECT_EQ(SpriteExists(a), 1);
  EXPECT_EQ(CreateBlankSprite(40, 3, 1, 12), 40);
  EXPECT_EQ(GetSpriteWidth(40), 3);
  // The new width read back afterwards proves a real replacement, not the old sprite returned
  // under the same id.
  EXPECT_EQ(CreateBlankSprite(40, 7, 1, 12), 40) << "an explicit id replaces its sprite";
  EXPECT_EQ(GetSpriteWidth(40), 7);
  FreeSprite(a);
  EXPECT_EQ(SpriteExists(a), 0);
  EXPECT_EQ(GetSpriteWidth(a), 0);
  EXPECT_EQ(SpritePixels(a), nullptr);
  EXPECT_EQ(BeginSpriteDrawing(a), 0);
  FreeSprite(a);  // unknown now: nothing happens
  EXPECT_EQ(SpriteExists(b), 1);
}

}  // namespace
