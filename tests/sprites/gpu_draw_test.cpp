// Drawing on the real renderer (SDL's offscreen EGL driver), read back pixel
// for pixel: mirrored layers show the image mirrored and are not culled, and
// a nine-slice layer drawn larger keeps its corners and stretches the rest.
#include "support.h"
#include "tests/support/real_platform.h"

namespace {

class GpuDrawing : public RealPlatform {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(RealPlatform::SetUp());
    CreateSpriteRegistry();
    SetViewRotation(0, 0, 0);
  }

  // Object `id` from a PNG of the test pattern.
  SpriteObject* LoadPattern(ObjectId id, int width, int height) {
    pngs.push_back(RgbaPng(width, height, PatternPixels(width, height)));
    return LoadSpriteObject(id, pngs.back().data(), pngs.back().size());
  }

  // One frame: black, then `draw`, then the screen as RGBA rows.
  template <typename Draw>
  void Frame(Draw draw) {
    BeginQuadBatch();
    ClearScreen(0x000000);
    draw();
    EndQuadBatch();
    ReadScreen();
  }

  // 0xRRGGBBAA of a screen pixel, like PixelAt for sprites.
  std::uint32_t ScreenAt(int x, int y) const {
    const std::uint8_t* p = ScreenPixel(x, y);
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           0xFF;
  }

  std::vector<std::vector<std::uint8_t>> pngs;
};

// Each case draws the 40 x 30 pattern through a matrix at (x, y); screen
// pixel (x0 + sx * i, y0 + sy * j) must show texel (i, j).
TEST_F(GpuDrawing, MirroredLayerShowsTheImageMirrored) {
  const struct {
    const char* name;
    float m0, m4;
    float x, y;
    int x0, y0, sx, sy;
  } cases[] = {
      {"front", 1, 1, 100, 50, 100, 50, 1, 1},
      {"mirrored in x", -1, 1, 300, 50, 299, 50, -1, 1},
      {"mirrored in y", 1, -1, 400, 150, 400, 149, 1, -1},
      {"turned half round", -1, -1, 550, 180, 549, 179, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CreateSpriteRegistry();
    SpriteObject* object = LoadPattern(0, 40, 30);
    ASSERT_NE(object, nullptr);
    const int sprite = object->layers.items.front().sprite;
    object->matrix.m[0] = c.m0;
    object->matrix.m[4] = c.m4;
    Frame([&] { DrawSpriteObject(0, c.x, c.y, 255); });

    int wrong = 0;
    for (int j = 0; j < 30; ++j) {
      for (int i = 0; i < 40; ++i) {
        const std::uint32_t want = PixelAt(sprite, i, j);
        const std::uint32_t got = ScreenAt(c.x0 + c.sx * i, c.y0 + c.sy * j);
        if (got != want && wrong++ < 5)
          ADD_FAILURE() << "texel " << i << "," << j << std::hex << ": " << got << " != " << want;
      }
    }
    EXPECT_EQ(wrong, 0);
    // Nothing drawn beside the rectangle.
    const int left = c.sx > 0 ? c.x0 - 1 : c.x0 - 40, right = c.sx > 0 ? c.x0 + 40 : c.x0 + 1;
    EXPECT_EQ(ScreenAt(left, c.y0), 0x000000FFu);
    EXPECT_EQ(ScreenAt(right, c.y0), 0x000000FFu);
  }
}

// A 20 x 20 pattern with 5-pixel margins drawn at 3x (60 x 60) at (100, 50):
// the corners keep texel for pixel, the edges and the middle stretch their
// 10 texels over 50 pixels.
TEST_F(GpuDrawing, NineSliceDrawnAtThreeTimesKeepsItsCornerPixels) {
  SpriteObject* object = LoadPattern(0, 20, 20);
  ASSERT_NE(object, nullptr);
  SpriteLayer& layer = object->layers.items.front();
  layer.nineSlice = 1;
  layer.marginTop = layer.marginRight = layer.marginBottom = layer.marginLeft = 5;
  SetSpriteObjectSize(0, 60.0f, -1.0f);
  Frame([&] { DrawSpriteObject(0, 100.0f, 50.0f, 255); });

  // Texel column (or row) shown by screen offset k of 0..59.
  auto texel = [](int k) { return k < 5 ? k : k >= 55 ? k - 40 : 5 + (k - 5) / 5; };
  int wrong = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 60; ++x) {
      const std::uint32_t want = PixelAt(layer.sprite, texel(x), texel(y));
      const std::uint32_t got = ScreenAt(100 + x, 50 + y);
      if (got != want && wrong++ < 5)
        ADD_FAILURE() << "pixel " << x << "," << y << std::hex << ": " << got << " != " << want;
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(ScreenAt(160, 50), 0x000000FFu);
  EXPECT_EQ(ScreenAt(100, 110), 0x000000FFu);
}

TEST_F(GpuDrawing, NineSliceWithoutMarginsLooksLikeThePlainLayer) {
  SpriteObject* plain = LoadPattern(0, 40, 30);
  SpriteObject* sliced = LoadPattern(1, 40, 30);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(sliced, nullptr);
  sliced->layers.items.front().nineSlice = 1;
  // 72 x 50 puts no pixel centre on a texel edge, where nearest sampling may
  // go either way (llvmpipe's window and FBO rasterising round differently).
  for (SpriteObject* object : {plain, sliced}) SetSpriteObjectSize(object->id, 72.0f, 50.0f);
  Frame([&] {
    DrawSpriteObject(0, 100.0f, 50.0f, 255);
    DrawSpriteObject(1, 300.0f, 50.0f, 255);
  });
  int wrong = 0;
  for (int y = 49; y <= 100; ++y) {
    for (int x = 99; x <= 172; ++x) wrong += ScreenAt(x, y) != ScreenAt(x + 200, y);
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_NE(ScreenAt(100, 50), 0x000000FFu);
}

}  // namespace
