// The program's own writes into a quad record.
#include <gtest/gtest.h>

#include <cstdint>

#include "sprites/sprites.h"

namespace {

// Checks what SetQuadClip and SetQuadColor write into a TexturedQuad that lives on the stack.
// Every case starts from a fresh 280 x 144 record with known colour and rhw, so a write to a field
// the setter should leave alone shows up.
TexturedQuad SheetQuad() {
  TexturedQuad quad{};
  quad.textureWidth = quad.displayWidth = 280;
  quad.textureHeight = quad.displayHeight = 144;
  for (QuadVertex& vertex : quad.vertices) {
    vertex.rhw = 1.0f;
    vertex.colour = 0x00FFFFFF;
  }
  return quad;
}

TEST(SetQuadClip, WritesTextureEdgesPerVertexAndTheDisplaySize) {
  struct Case {
    float x, y, w, h;
    float uL, uR, vT, vB;
    std::int32_t displayW, displayH;
  } cases[] = {
      {70, 0, 70, 70, 0.25f, 0.5f, 0.0f, 70.0f / 144, 70, 70},
      {140, 210, 70, 70, 0.5f, 0.75f, 210.0f / 144, 280.0f / 144, 70, 70},  // past the sheet
      {0, 70, 70, -70, 0.0f, 0.25f, 70.0f / 144, 0.0f, 70, -70},            // bottom up
      {0, 0, 70.5f, 71.5f, 0.0f, 70.5f / 280, 0.0f, 71.5f / 144, 70, 72},
  };
  for (const Case& c : cases) {
    TexturedQuad quad = SheetQuad();
    EXPECT_EQ(SetQuadClip(&quad, c.x, c.y, c.w, c.h), 0);
    // Vertices run top left, top right, bottom left, bottom right. For x 70 and width 70 the edges
    // are 70 / 280 = 0.25 and 140 / 280 = 0.5.
    const float expected[4][2] = {{c.uL, c.vT}, {c.uR, c.vT}, {c.uL, c.vB}, {c.uR, c.vB}};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(quad.vertices[i].u, expected[i][0]) << c.x << "," << c.y << " vertex " << i;
      EXPECT_EQ(quad.vertices[i].v, expected[i][1]) << c.x << "," << c.y << " vertex " << i;
      EXPECT_EQ(quad.vertices[i].colour, 0x00FFFFFFu);
      EXPECT_EQ(quad.vertices[i].rhw, 1.0f);
    }
    // The display size is whole, with halves going to even: 70.5 becomes 70 and 71.5 becomes 72,
    // while the texture edges keep the fraction.
    EXPECT_EQ(quad.displayWidth, c.displayW);
    EXPECT_EQ(quad.displayHeight, c.displayH);
    EXPECT_EQ(quad.textureWidth, 280);
    EXPECT_EQ(quad.transformed, 0);
  }
}

TEST(SetQuadColor, SwapsRedAndBlueAndDropsTheAlphaByte) {
  const std::uint32_t cases[][2] = {
      {0x0000FF, 0x00FF0000},    // red
      {0x00FF00, 0x0000FF00},    // green
      {0xFF0000, 0x000000FF},    // blue
      {0xAB123456, 0x00563412},  // alpha byte ignored
      {0xFFFFFFFF, 0x00FFFFFF},
  };
  for (const auto& c : cases) {
    TexturedQuad quad = SheetQuad();
    // 0xAB123456 does not fit a positive int32; the cast keeps its bits and makes it negative.
    EXPECT_EQ(SetQuadColor(&quad, static_cast<std::int32_t>(c[0])), 0);
    for (const QuadVertex& vertex : quad.vertices)
      EXPECT_EQ(vertex.colour, c[1]) << std::hex << c[0];
    // A colour write leaves the texture coordinates alone.
    EXPECT_EQ(quad.vertices[1].u, 0.0f);
  }
}

TEST(QuadRecordWrites, LeaveANullRecordAlone) {
  // Null returns 0, the same value as a successful write.
  EXPECT_EQ(SetQuadClip(nullptr, 1, 2, 3, 4), 0);
  EXPECT_EQ(SetQuadColor(nullptr, 0x123456), 0);
}

}  // namespace
