// What the GL renderer puts on the screen, pixel for pixel: the coverage and
// texel mapping of pre-transformed quads, wrapping, nearest sampling, culling,
// blending, the alpha of DisplayQuad, perspective-correct texturing and the
// order of draws, clears and texture uploads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "tests/support/real_platform.h"

namespace {

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

class Renderer : public RealPlatform {
 protected:
  Rgb At(int x, int y) const {
    const std::uint8_t* p = ScreenPixel(x, y);
    return {p[0], p[1], p[2]};
  }
};

// A sprite whose texel (i, j) has a colour of its own: red from i, green from j.
Rgb TexelColour(int i, int j) {
  return {20 + 3 * (i % 70), 20 + 3 * (j % 70), 200};
}

int MakeSprite(int width, int height, Rgb (*colour)(int, int)) {
  int sprite = CreateBlankSprite(AnyId, width, height, SpriteFlagTexture | SpriteFlagAlpha);
  BeginSpriteDrawing(sprite);
  SetDrawingMode(DrawModeReplace);
  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < width; ++i) {
      Rgb c = colour(i, j);
      DrawBox(i, j, 1, 1, 0xFF000000u | c.b << 16 | c.g << 8 | c.r);
    }
  }
  EndDrawing();
  return sprite;
}

int SolidSprite(std::uint32_t colourAbgr) {
  int sprite = CreateBlankSprite(AnyId, 4, 4, SpriteFlagTexture | SpriteFlagAlpha);
  BeginSpriteDrawing(sprite);
  SetDrawingMode(DrawModeReplace);
  DrawBox(0, 0, 4, 4, colourAbgr);
  EndDrawing();
  return sprite;
}

// A quad covering columns x..x+w-1 and rows y..y+h-1, corners clockwise on screen.
int QuadAt(int sprite, float x, float y, float w, float h) {
  int quad = CreateQuad(AnyId, sprite);
  TransformQuad(quad, x, y, 1, x + w, y, 1, x + w, y + h, 1, x, y + h, 1);
  return quad;
}

void Frame(std::uint32_t clearColour, const std::vector<int>& quads, int alpha = 255) {
  BeginQuadBatch();
  ClearScreen(clearColour);
  for (int q : quads) DisplayQuad(q, 0, 0, alpha);
  EndQuadBatch();
}

TEST_F(Renderer, QuadCoversExactlyItsPixelsWithTexelsOneToOne) {
  int quad = QuadAt(MakeSprite(70, 70, TexelColour), 10, 20, 70, 70);
  Frame(0, {quad});
  ReadScreen();
  int wrong = 0;
  for (int y = 0; y < ScreenH; ++y) {
    for (int x = 0; x < ScreenW; ++x) {
      bool inside = x >= 10 && x <= 79 && y >= 20 && y <= 89;
      Rgb expected = inside ? TexelColour(x - 10, y - 20) : Rgb{0, 0, 0};
      if (At(x, y) != expected && ++wrong <= 5) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << At(x, y) << ", expected "
                      << expected;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

Rgb RowColour(int, int j) {
  return {j, 255 - j, 100};
}

TEST_F(Renderer, TextureCoordinatesWrapOnAnySize) {
  int sprite = MakeSprite(280, 144, RowColour);
  int quad = QuadAt(sprite, 100, 50, 70, 70);
  // Rows 210..280 of a 144-row sheet: below its end, wrapping to rows 66..135.
  TexturedQuad* q = QuadRecord(quad);
  const float u[4] = {140.0f / 280, 210.0f / 280, 140.0f / 280, 210.0f / 280};
  const float v[4] = {210.0f / 144, 210.0f / 144, 280.0f / 144, 280.0f / 144};
  for (int i = 0; i < 4; ++i) {
    q->vertices[i].u = u[i];
    q->vertices[i].v = v[i];
  }
  Frame(0, {quad});
  ReadScreen();
  for (int row = 0; row < 70; ++row) {
    EXPECT_EQ(At(100, 50 + row), RowColour(0, 66 + row)) << "screen row " << 50 + row;
    EXPECT_EQ(At(169, 50 + row), RowColour(0, 66 + row)) << "screen row " << 50 + row;
  }
}

Rgb Checker(int i, int j) {
  return (i + j) % 2 ? Rgb{255, 255, 255} : Rgb{255, 0, 0};
}

TEST_F(Renderer, MagnifiedTexelsAreSampledNearest) {
  // A 2 x 2 checker stretched over 70 x 70: four flat 35 x 35 blocks, no mix.
  int quad = QuadAt(MakeSprite(2, 2, Checker), 10, 20, 70, 70);
  Frame(0, {quad});
  ReadScreen();
  for (int y = 0; y < 70; ++y) {
    for (int x = 0; x < 70; ++x) {
      ASSERT_EQ(At(10 + x, 20 + y), Checker(x / 35, y / 35)) << "at (" << x << ", " << y << ")";
    }
  }
}

TEST_F(Renderer, CounterClockwiseQuadsAreDiscarded) {
  int sprite = SolidSprite(0xFFFFFFFFu);
  int clockwise = QuadAt(sprite, 10, 10, 20, 20);
  int counter = CreateQuad(AnyId, sprite);
  // The same square with its corners run the other way round.
  TransformQuad(counter, 100, 10, 1, 100, 30, 1, 120, 30, 1, 120, 10, 1);
  Frame(0, {clockwise, counter});
  ReadScreen();
  EXPECT_EQ(At(20, 20), (Rgb{255, 255, 255}));
  EXPECT_EQ(At(110, 20), (Rgb{0, 0, 0}));
}

TEST_F(Renderer, BlendPairs) {
  struct Case {
    const char* name;
    int src, dst;
    std::uint32_t clear;  // 0x00RRGGBB
    Rgb expected;
  };
  // Quad colour (0x30, 0x50, 0xF0), opaque; background from the clear.
  const Case cases[] = {
      {"2/2 adds, saturating", BlendOne, BlendOne, 0x102030, {0x40, 0x70, 0xFF}},
      {"1/2 keeps the screen", BlendZero, BlendOne, 0x102030, {0x10, 0x20, 0x30}},
      {"9/1 multiplies", BlendDestColor, BlendZero, 0x808080, {0x18, 0x28, 0x78}},
      // The back buffer has no alpha of its own: destination alpha reads as 1.
      {"7/1 uses a destination alpha of 1",
       BlendDestAlpha,
       BlendZero,
       0x000000,
       {0x30, 0x50, 0xF0}},
      {"8/2 uses a destination alpha of 1",
       BlendInvDestAlpha,
       BlendOne,
       0x405060,
       {0x40, 0x50, 0x60}},
  };
  int quad = QuadAt(SolidSprite(0xFFF05030u), 0, 0, 10, 10);
  for (const Case& c : cases) {
    SetQuadBlending(c.src, c.dst);
    Frame(c.clear, {quad});
    ReadScreen();
    EXPECT_EQ(At(5, 5), c.expected) << c.name;
  }
}

TEST_F(Renderer, DestinationAlphaStaysOneAfterTranslucentDraws) {
  int under = QuadAt(SolidSprite(0xFFFFFFFFu), 0, 0, 10, 10);
  int over = QuadAt(SolidSprite(0xFFF05030u), 0, 0, 10, 10);
  BeginQuadBatch();
  ClearScreen(0);
  SetQuadBlending(BlendSrcAlpha, BlendInvSrcAlpha);
  DisplayQuad(under, 0, 0, 0x40);  // would leave a fractional alpha in an RGBA target
  SetQuadBlending(BlendDestAlpha, BlendZero);
  DisplayQuad(over, 0, 0, 255);
  EndQuadBatch();
  ReadScreen();
  EXPECT_EQ(At(5, 5), (Rgb{0x30, 0x50, 0xF0}));
}

TEST_F(Renderer, AlphaFromDisplayQuadBlendsWithSourceAlpha) {
  int quad = QuadAt(SolidSprite(0xFFF05030u), 0, 0, 10, 10);
  for (int alpha : {0, 1, 0x80, 200, 255}) {
    Frame(0, {quad}, alpha);
    ReadScreen();
    auto scaled = [&](int c) { return static_cast<int>(std::lround(c * alpha / 255.0)); };
    EXPECT_EQ(At(5, 5), (Rgb{scaled(0x30), scaled(0x50), scaled(0xF0)})) << "alpha " << alpha;
  }
}

TEST_F(Renderer, TextureTimesVertexColour) {
  int quad = QuadAt(SolidSprite(0xFFF05030u), 0, 0, 10, 10);
  for (QuadVertex& v : QuadRecord(quad)->vertices) v.colour = 0x0080FF40;  // r 0x80, g 0xFF, b 0x40
  Frame(0, {quad});
  ReadScreen();
  auto mul = [](int a, int b) { return static_cast<int>(std::lround(a * b / 255.0)); };
  EXPECT_EQ(At(5, 5), (Rgb{mul(0x30, 0x80), 0x50, mul(0xF0, 0x40)}));
}

Rgb ColumnColour(int i, int) {
  return {4 * i, 0, 255 - 4 * i};
}

TEST_F(Renderer, TexturingIsPerspectiveCorrect) {
  // Left edge at depth 1, right edge at depth 4: the texture is compressed
  // towards the far side, as rhw = 1 / z asks.
  constexpr int Columns = 64;
  int sprite = MakeSprite(Columns, 1, ColumnColour);
  int quad = CreateQuad(AnyId, sprite);
  const float x0 = 100, x1 = 356, z0 = 1, z1 = 4;
  TransformQuad(quad, x0, 50, z0, x1, 50, z1, x1, 60, z1, x0, 60, z0);
  Frame(0, {quad});
  ReadScreen();
  int checked = 0;
  for (int x = static_cast<int>(x0); x < static_cast<int>(x1); ++x) {
    // Screen fraction of the pixel centre along the edge, then u by 1/z weights.
    const double t = (x + 0.5 - x0) / (x1 - x0);
    const double u = (t / z1) / ((1 - t) / z0 + t / z1);
    const double texel = u * Columns;
    if (std::abs(texel - std::round(texel)) < 0.05) continue;  // too near a texel edge
    const double linearTexel = t * Columns;
    if (std::floor(linearTexel) == std::floor(texel)) continue;  // cannot tell the two apart
    EXPECT_EQ(At(x, 55), ColumnColour(static_cast<int>(texel), 0)) << "column " << x;
    ++checked;
  }
  EXPECT_GT(checked, 100);
}

TEST_F(Renderer, DrawingIntoASpriteMidFrameKeepsEarlierQuadsAsTheyWere) {
  int sprite = SolidSprite(0xFF0000FFu);  // red
  int quad = QuadAt(sprite, 0, 0, 10, 10);
  BeginQuadBatch();
  ClearScreen(0);
  DisplayQuad(quad, 0, 0, 255);
  BeginSpriteDrawing(sprite);
  DrawBox(0, 0, 4, 4, 0xFF00FF00u);  // green
  EndDrawing();
  DisplayQuad(quad, 20, 0, 255);
  EndQuadBatch();
  ReadScreen();
  EXPECT_EQ(At(5, 5), (Rgb{255, 0, 0})) << "drawn before the sprite changed";
  EXPECT_EQ(At(25, 5), (Rgb{0, 255, 0})) << "drawn after";
}

TEST_F(Renderer, ClearAfterAQuadCoversIt) {
  int quad = QuadAt(SolidSprite(0xFFFFFFFFu), 0, 0, 10, 10);
  BeginQuadBatch();
  DisplayQuad(quad, 0, 0, 255);
  ClearScreen(0x203040);
  EndQuadBatch();
  ReadScreen();
  EXPECT_EQ(At(5, 5), (Rgb{0x20, 0x30, 0x40}));
}

TEST_F(Renderer, ImagesWithoutAlphaUseBlackAsTransparent) {
  int sprite = CreateBlankSprite(AnyId, 2, 1, SpriteFlagTexture);
  BeginSpriteDrawing(sprite);
  DrawBox(1, 0, 1, 1, 0xFFFFFFFFu);
  EndDrawing();
  // A blank sprite is opaque black; a decoded image without alpha is keyed.
  // Here: left texel opaque black over a grey screen, right one white.
  int quad = QuadAt(sprite, 0, 0, 20, 10);
  Frame(0x808080, {quad});
  ReadScreen();
  EXPECT_EQ(At(5, 5), (Rgb{0, 0, 0}));
  EXPECT_EQ(At(15, 5), (Rgb{255, 255, 255}));
}

TEST_F(Renderer, PresentKeepsTheFrameAndTheRendererRestarts) {
  int quad = QuadAt(SolidSprite(0xFF00FF00u), 0, 0, 10, 10);
  Frame(0, {quad});
  EXPECT_EQ(PresentFrame(), 1);
  ReadScreen();
  EXPECT_EQ(At(5, 5), (Rgb{0, 255, 0}));
  FreeRuntimeServices();
  // A second start in the same process draws again from scratch.
  ASSERT_NO_FATAL_FAILURE(StartRealPlatform());
  ReadScreen();
  EXPECT_EQ(At(5, 5), (Rgb{0, 0, 0})) << "a new screen starts black";
  quad = QuadAt(SolidSprite(0xFFFF0000u), 0, 0, 10, 10);
  Frame(0, {quad});
  ReadScreen();
  EXPECT_EQ(At(5, 5), (Rgb{0, 0, 255}));
}

// Past the frame record's bound (8,192 quads) the frame is drawn as it
// goes: every one of 12,000 one-pixel quads, the first and the last, shows,
// and so does the next frame, which has nothing to be compared with.
TEST_F(Renderer, AFramePastTheRecordsBoundShowsEveryQuad) {
  int quad = QuadAt(SolidSprite(0xFFFFFFFFu), 0, 0, 1, 1);
  constexpr int Quads = 12000;  // 20 rows of 600
  BeginQuadBatch();
  ClearScreen(0);
  for (int i = 0; i < Quads; ++i) DisplayQuad(quad, i % ScreenW, 10 + i / ScreenW, 255);
  EndQuadBatch();
  EXPECT_EQ(PresentFrame(), 1);
  ReadScreen();
  int white = 0;
  for (int y = 0; y < ScreenH; ++y) {
    for (int x = 0; x < ScreenW; ++x) white += At(x, y) == Rgb{255, 255, 255};
  }
  EXPECT_EQ(white, Quads);
  EXPECT_EQ(At(0, 10), (Rgb{255, 255, 255}));
  EXPECT_EQ(At(599, 29), (Rgb{255, 255, 255}));
  Frame(0, {quad});
  EXPECT_EQ(PresentFrame(), 1);
  ReadScreen();
  EXPECT_EQ(At(0, 0), (Rgb{255, 255, 255}));
  EXPECT_EQ(At(599, 29), (Rgb{0, 0, 0})) << "the next frame drawn whole";
}

}  // namespace
