// Drawing: the quads one frame of DrawButtons hands to the device, and what
// it leaves on the shared sprite object for the next draw.
#include <cstdint>
#include <vector>

#include "tests/buttons/fixture.h"

namespace {

constexpr float SheetW = 280.0f, SheetH = 144.0f;
constexpr std::uint32_t White = 0xFFFFFF, Red = 0xFF0000, Green = 0x00FF00;  // vertex form

struct ExpectedQuad {
  float x, y, w, h;  // screen rectangle
  ButtonRect clip;   // sprite pixels shown
  std::uint32_t alpha;
  std::uint32_t rgb;  // vertex colour without alpha
};

class DrawButtonsTest : public HeadlessButtons {
 protected:
  void SetUp() override {
    HeadlessButtons::SetUp();
    ASSERT_NE(CreateSpriteObject(0, 280, 144), nullptr);  // the sheet as loaded
    AddSceneButtons(1000);
  }

  static std::vector<RecordedQuad> DrawFrame() {
    ClearRecordedQuads();
    BeginQuadBatch();
    EXPECT_EQ(DrawButtons(TheButtonList()), 0);
    EndQuadBatch();
    std::vector<RecordedQuad> quads;
    for (std::size_t i = 0; i < RecordedQuadCount(); ++i) quads.push_back(RecordedQuadAt(i));
    return quads;
  }

  static void ExpectQuads(const std::vector<RecordedQuad>& quads,
                          const std::vector<ExpectedQuad>& expected) {
    ASSERT_EQ(quads.size(), expected.size());
    for (std::size_t i = 0; i < quads.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "quad " << i);
      const QuadVertex* v = quads[i].vertices;
      const ExpectedQuad& e = expected[i];
      // Vertices 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right, at
      // pixel centres half a pixel up and left.
      EXPECT_EQ(v[0].x, e.x - 0.5f);
      EXPECT_EQ(v[0].y, e.y - 0.5f);
      EXPECT_EQ(v[3].x, e.x + e.w - 0.5f);
      EXPECT_EQ(v[3].y, e.y + e.h - 0.5f);
      EXPECT_FLOAT_EQ(v[0].u, e.clip.x / SheetW);
      EXPECT_FLOAT_EQ(v[0].v, e.clip.y / SheetH);
      EXPECT_FLOAT_EQ(v[3].u, (e.clip.x + e.clip.w) / SheetW);
      EXPECT_FLOAT_EQ(v[3].v, (e.clip.y + e.clip.h) / SheetH);
      for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(v[k].colour >> 24, e.alpha) << "vertex " << k;
        EXPECT_EQ(v[k].colour & 0xFFFFFF, e.rgb) << "vertex " << k;
      }
    }
  }
};

TEST_F(DrawButtonsTest, OneFrameDrawsBaseAndOverlayAndCarriesSizeAndColourOn) {
  At(0).fadeLevel = 0.0f;      // the overlay is drawn even at alpha 0
  At(1).fadeLevel = 2.5f;      // halves go to the even neighbour
  At(1).baseColor = 0x0000FF;  // red in RGB form: tints its own overlay and later draws
  At(2).state = Hidden;        // skipped, and its size never reaches the object
  At(2).width = At(2).height = 30;
  At(2).baseColor = 0x00FF00;
  At(3).fadeLevel = 3.5f;
  At(3).width = 50;
  At(3).height = 40;
  At(3).overlayColor = 0x00FF00;  // green, applied: fadeLevel below 200
  At(4).fadeLevel = 200.0f;
  At(4).overlayColor = 0xFF0000;  // blue, not applied at 200
  const std::vector<Button> before = Snapshot();

  ExpectQuads(DrawFrame(),
              {
                  // x    y  w    h    clip            alpha colour
                  {0, 0, 280, 144, Cell(0, 0), 255, White},  // the object's loaded size
                  {0, 0, 70, 70, Cell(0, 70), 0, White},
                  {70, 0, 70, 70, Cell(70, 0), 255, White},
                  {70, 0, 70, 70, Cell(70, 70), 2, Red},
                  {140, 0, 70, 70, Cell(140, 0), 255, Red},
                  {140, 0, 50, 40, Cell(140, 210), 4, Red},  // its own size
                  {280, 0, 50, 40, Cell(0, 0), 255, Green},  // the previous button's size
                  {280, 0, 70, 70, Cell(0, 70), 200, Green},
              });
  EXPECT_EQ(Snapshot(), before);

  // The next frame starts from what the last pass left on the object.
  At(0).fadeLevel = 0.5f;
  At(4).fadeLevel = 254.5f;
  At(4).overlayColor = NoValue;
  ExpectQuads(DrawFrame(), {
                               {0, 0, 70, 70, Cell(0, 0), 255, Green},
                               {0, 0, 70, 70, Cell(0, 70), 0, Green},
                               {70, 0, 70, 70, Cell(70, 0), 255, Green},
                               {70, 0, 70, 70, Cell(70, 70), 2, Red},
                               {140, 0, 70, 70, Cell(140, 0), 255, Red},
                               {140, 0, 50, 40, Cell(140, 210), 4, Red},
                               {280, 0, 50, 40, Cell(0, 0), 255, Green},
                               {280, 0, 70, 70, Cell(0, 70), 254, Green},
                           });

  // Left behind: the whole sprite as clip, the last button's size.
  const SpriteObject* sheet = ResolveSpriteObject(0);
  const SpriteLayer& layer = sheet->layers.items.front();
  EXPECT_EQ(layer.clipX, 0);
  EXPECT_EQ(layer.clipY, 0);
  EXPECT_EQ(layer.clipW, 280);
  EXPECT_EQ(layer.clipH, 144);
  EXPECT_EQ(sheet->width, 70.0f);
  EXPECT_EQ(sheet->height, 70.0f);
}

TEST_F(DrawButtonsTest, ColoursReachTheLayerSignExtended) {
  const std::int32_t negative = static_cast<std::int32_t>(0x80123456u);
  At(4).overlayColor = negative;
  DrawFrame();
  EXPECT_EQ(ResolveSpriteObject(0)->layers.items.front().color,
            static_cast<std::int64_t>(0xFFFFFFFF80123456ull));
}

TEST_F(DrawButtonsTest, HiddenAndEmptyListsDrawNothing) {
  for (Button& b : TheButtonList().items) b.state = Hidden;
  EXPECT_TRUE(DrawFrame().empty());
  EXPECT_EQ(ResolveSpriteObject(0)->width, 280.0f);  // the object was not touched
  ResetButtonContainers();
  EXPECT_TRUE(DrawFrame().empty());
}

}  // namespace
