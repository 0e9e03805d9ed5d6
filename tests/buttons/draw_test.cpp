// Drawing: the quads one frame of DrawButtons hands to the device, and what
// it leaves on the shared sprite object for the next draw.
#include <cstddef>
#include <cstdint>
#include <string>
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

// Each pass as the header lists it, call by call through the ids: clip,
// draw, size, whole-sprite clip, colour. The reference that DrawButtons,
// which leaves out whole-sprite clips a later clip replaces, must match.
void DrawButtonsCallByCall(ButtonList& list) {
  auto pass = [](const Button& b, const ButtonRect& clip, std::int32_t alpha) {
    SetLayerClip(b.objectId, clip.x, clip.y, clip.w, clip.h, 0);
    DrawSpriteObject(b.objectId, static_cast<float>(b.x), static_cast<float>(b.y), alpha);
    SetSpriteObjectSize(b.objectId, static_cast<float>(b.width), static_cast<float>(b.height));
    SetLayerClip(b.objectId, -1.0f, -1.0f, -1.0f, -1.0f, 0);
  };
  for (const Button& b : list.items) {
    if (b.state == Hidden) continue;
    pass(b, b.baseClip, 255);
    if (b.baseColor != NoValue) SetLayerColor(b.objectId, b.baseColor, 0);
    pass(b, b.overlayClip, RoundHalfEven(b.fadeLevel));
    if (b.overlayColor != NoValue && b.fadeLevel < 200.0f) {
      SetLayerColor(b.objectId, b.overlayColor, 0);
    }
  }
  list.cursor = list.items.end();
}

template <typename T>
void AppendBytes(std::string& out, const T& value) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
  for (std::size_t i = 0; i < sizeof value; ++i) {
    static const char digits[] = "0123456789abcdef";
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  out += ' ';
}

// Everything two frames leave: the quads handed on, and of each object its
// size, position and anchor, the layer cursor, and each layer's clip,
// colour and whole quad record, byte for byte.
std::string TwoFrames(void (*draw)(ButtonList&)) {
  std::string state;
  for (int frame = 0; frame < 2; ++frame) {
    ClearRecordedQuads();
    BeginQuadBatch();
    draw(TheButtonList());
    EndQuadBatch();
    state += "frame:\n";
    for (std::size_t i = 0; i < RecordedQuadCount(); ++i) {
      AppendBytes(state, RecordedQuadAt(i));
      state += '\n';
    }
  }
  for (ObjectId id = 0; id < 4; ++id) {
    const SpriteObject* object = ResolveSpriteObject(id);
    if (object == nullptr) continue;
    state += "object " + std::to_string(id) + ": ";
    AppendBytes(state, object->width);
    AppendBytes(state, object->height);
    AppendBytes(state, object->position);
    AppendBytes(state, object->anchorX);
    AppendBytes(state, object->anchorY);
    int cursor = -1, index = 0;
    for (auto it = object->layers.items.begin(); it != object->layers.items.end(); ++it, ++index) {
      if (it == object->layers.cursor) cursor = index;
    }
    state += "cursor " + std::to_string(cursor) + "\n";
    for (const SpriteLayer& layer : object->layers.items) {
      for (std::int32_t field : {layer.clipX, layer.clipY, layer.clipW, layer.clipH}) {
        AppendBytes(state, field);
      }
      AppendBytes(state, layer.color);
      if (layer.quadPtr != nullptr) AppendBytes(state, *layer.quadPtr);
      state += '\n';
    }
  }
  AppendBytes(state, TheButtonList().cursor == TheButtonList().items.end());
  return state;
}

TEST(DrawButtonsLeavingClipsOut, LeavesWhatTheCallByCallPassesLeave) {
  // Each world: the scene's buttons, changed as the case says, drawn from
  // the sheet (object 0) and from object 1 (two layers: one mirrored or
  // nine-slice, one without a quad, as the case sets up); 7 names no object.
  const struct {
    const char* name;
    std::vector<int> objects;  // objectId of the five buttons
    std::vector<int> hidden;   // their indices
    bool mirrored, nineSlice, firstLayerEmpty;
  } worlds[] = {
      {"one object", {0, 0, 0, 0, 0}, {}, false, false, false},
      {"hidden in the middle and last", {0, 0, 0, 0, 0}, {1, 4}, false, false, false},
      {"two objects in turn", {0, 1, 0, 1, 1}, {}, false, false, false},
      {"the other mirrored", {1, 1, 0, 1, 0}, {2}, true, false, false},
      {"the other nine-slice", {1, 0, 1, 1, 0}, {}, false, true, false},
      {"an id naming no object between", {0, 7, 0, 7, 7}, {}, false, false, false},
      {"a first layer without a quad", {1, 1, 0, 1, 1}, {3}, false, false, true},
  };
  for (const auto& world : worlds) {
    SCOPED_TRACE(world.name);
    std::string results[2];
    for (int run = 0; run < 2; ++run) {
      ASSERT_NO_FATAL_FAILURE(StartHeadlessPlatform());
      ResetSprites();
      SetViewRotation(0, 0, 0);
      ResetButtonContainers();
      ASSERT_NE(CreateSpriteObject(0, 280, 144), nullptr);
      SpriteObject* other = CreateSpriteObject(1, world.firstLayerEmpty ? -1 : 200, 210);
      if (world.firstLayerEmpty) AddSpriteLayer(other, 0);
      AddSpriteLayer(other, CreateBlankSprite(AnyId, 30, 40, 12));
      if (world.mirrored) other->matrix.m[0] = -1.0f;
      if (world.nineSlice) {
        SpriteLayer& first = other->layers.items.front();
        first.nineSlice = 1;
        first.marginLeft = first.marginTop = 9;
      }
      AddSceneButtons(1000);
      for (int i = 0; i < 5; ++i) {
        At(i).objectId = world.objects[i];
        At(i).fadeLevel = 40.0f * static_cast<float>(i) + 0.5f;
      }
      At(1).baseColor = 0x0000FF;
      At(2).overlayColor = 0x00FF00;
      At(3).width = 50;
      At(4).overlayColor = 0xFF0000;
      for (int i : world.hidden) At(i).state = Hidden;
      results[run] =
          TwoFrames(run == 0 ? DrawButtonsCallByCall : [](ButtonList& list) { DrawButtons(list); });
      FreeRuntimeServices();
    }
    EXPECT_EQ(results[1], results[0]);
  }
}

}  // namespace
