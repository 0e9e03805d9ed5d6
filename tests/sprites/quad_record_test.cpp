// The program's own writes into a quad record, and the rounding behind every
// float-to-integer conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "sprites/sprites.h"

namespace {

// Plain reference: the nearer integer, and on a tie the even one.
std::int64_t ReferenceRound(double value) {
  const double below = std::floor(value);
  const double rest = value - below;
  if (rest < 0.5) return static_cast<std::int64_t>(below);
  if (rest > 0.5) return static_cast<std::int64_t>(below) + 1;
  const auto even = static_cast<std::int64_t>(below);
  return even % 2 == 0 ? even : even + 1;
}

TEST(RoundHalfEven, MatchesTheReferenceOverASweep) {
  // Quarter steps hit every tie; the odd eighths check plain rounding.
  for (int i = -80000; i <= 80000; ++i) {
    const float value = static_cast<float>(i) / 8.0f;
    ASSERT_EQ(RoundHalfEven(value), ReferenceRound(value)) << value;
  }
  EXPECT_EQ(RoundHalfEven(2.5f), 2);
  EXPECT_EQ(RoundHalfEven(3.5f), 4);
  EXPECT_EQ(RoundHalfEven(-2.5f), -2);
  EXPECT_EQ(RoundHalfEven(0.49999997f), 0);
  EXPECT_EQ(RoundHalfEven(8388609.0f), 8388609);  // beyond 2^23 every float is whole
}

TEST(RoundHalfEven, PinsValuesOutsideTheInt32Range) {
  EXPECT_EQ(RoundHalfEven(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(RoundHalfEven(3e9f), INT32_MAX);
  EXPECT_EQ(RoundHalfEven(std::numeric_limits<float>::infinity()), INT32_MAX);
  EXPECT_EQ(RoundHalfEven(-3e9f), INT32_MIN);
  EXPECT_EQ(RoundHalfEven(-2147483648.0f), INT32_MIN);
  EXPECT_EQ(RoundHalfEven(2147483520.0f), 2147483520);  // the largest float below 2^31
}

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
    const float expected[4][2] = {{c.uL, c.vT}, {c.uR, c.vT}, {c.uL, c.vB}, {c.uR, c.vB}};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(quad.vertices[i].u, expected[i][0]) << c.x << "," << c.y << " vertex " << i;
      EXPECT_EQ(quad.vertices[i].v, expected[i][1]) << c.x << "," << c.y << " vertex " << i;
      EXPECT_EQ(quad.vertices[i].colour, 0x00FFFFFFu);
      EXPECT_EQ(quad.vertices[i].rhw, 1.0f);
    }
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
    EXPECT_EQ(SetQuadColor(&quad, static_cast<std::int32_t>(c[0])), 0);
    for (const QuadVertex& vertex : quad.vertices)
      EXPECT_EQ(vertex.colour, c[1]) << std::hex << c[0];
    EXPECT_EQ(quad.vertices[1].u, 0.0f);
  }
}

TEST(QuadRecordWrites, LeaveANullRecordAlone) {
  EXPECT_EQ(SetQuadClip(nullptr, 1, 2, 3, 4), 0);
  EXPECT_EQ(SetQuadColor(nullptr, 0x123456), 0);
}

}  // namespace
