// Which presents swap: a frame equal to the one on screen is found there and
// costs no swap, and any difference in what a frame would show, however
// small, makes it swap, at once and exactly once.
#include <functional>
#include <string>

#include "platform/testing.h"
#include "support.h"

namespace {

class Presents : public HeadlessPlatform {
 protected:
  void SetUp() override {
    HeadlessPlatform::SetUp();
    sprite = CreateBlankSprite(AnyId, 8, 8, SpriteFlagTexture | SpriteFlagAlpha);
    other = CreateBlankSprite(AnyId, 8, 8, SpriteFlagTexture | SpriteFlagAlpha);
    quad = CreateQuad(AnyId, sprite);
    otherQuad = CreateQuad(AnyId, other);
  }

  // One pass as the shell draws it; the number of swaps it made (0 or 1).
  std::uint64_t Frame(const std::function<void()>& draw) {
    const std::uint64_t before = PresentsSwapped();
    BeginQuadBatch();
    ClearScreen(clear);
    draw();
    EndQuadBatch();
    EXPECT_EQ(PresentFrame(), 1);
    return PresentsSwapped() - before;
  }

 public:  // what the cases below change
  std::uint64_t Still() {
    return Frame([&] {
      DisplayQuad(quad, x, 10, alpha);
      DisplayQuad(otherQuad, 100, 10, 255);
    });
  }

  int sprite = 0, other = 0, quad = 0, otherQuad = 0;
  std::uint32_t clear = 0x000000;
  int x = 10, alpha = 255;
};

void Redraw(int sprite, std::uint32_t colour) {
  BeginSpriteDrawing(sprite);
  SetDrawingMode(DrawModeReplace);
  DrawBox(2, 2, 1, 1, colour);
  EndDrawing();
}

TEST_F(Presents, AStillPictureSwapsOnceAndTheFirstChangeAfterItSwapsAtOnce) {
  EXPECT_EQ(Still(), 1u) << "the first frame";
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(Still(), 0u) << "still frame " << i;
  x = 11;
  EXPECT_EQ(Still(), 1u) << "the first changed frame";
  EXPECT_EQ(Still(), 0u) << "the same again";
}

TEST_F(Presents, EveryChangeBetweenFramesSwaps) {
  struct Case {
    const char* name;
    std::function<void(Presents&)> change;
  };
  const Case cases[] = {
      {"clear colour", [](Presents& t) { t.clear = 0x000001; }},
      {"quad position", [](Presents& t) { t.x += 1; }},
      {"alpha", [](Presents& t) { t.alpha -= 1; }},
      {"vertex colour in the record",
       [](Presents& t) { QuadRecord(t.quad)->vertices[2].colour ^= 1; }},
      {"texture coordinate", [](Presents& t) { QuadRecord(t.quad)->vertices[1].u += 1e-6f; }},
      {"blend pair", [](Presents&) { SetQuadBlending(BlendOne, BlendOne); }},
      {"texture redrawn with DrawBox", [](Presents& t) { Redraw(t.sprite, 0xFF00FF00u); }},
      {"the other texture redrawn", [](Presents& t) { Redraw(t.other, 0xFF0000FFu); }},
      {"sprite freed and made again under its id",
       [](Presents& t) {
         FreeSprite(t.other);
         CreateBlankSprite(t.other, 8, 8, SpriteFlagTexture | SpriteFlagAlpha);
       }},
      {"quad shows another sprite", [](Presents& t) { QuadRecord(t.quad)->sprite = t.other; }},
  };
  ASSERT_EQ(Still(), 1u);
  for (const Case& c : cases) {
    c.change(*this);
    EXPECT_EQ(Still(), 1u) << c.name;
    EXPECT_EQ(Still(), 0u) << c.name << ", then unchanged";
  }
}

TEST_F(Presents, ChangesInTheQuadsDrawnSwap) {
  ASSERT_EQ(Still(), 1u);
  struct Case {
    const char* name;
    std::function<void(int, int)> draw;
  };
  const Case cases[] = {
      {"one quad fewer", [](int q, int) { DisplayQuad(q, 10, 10, 255); }},
      {"one quad more",
       [](int q, int o) {
         DisplayQuad(q, 10, 10, 255);
         DisplayQuad(o, 100, 10, 255);
         DisplayQuad(o, 100, 10, 255);
       }},
      {"the same quads in the other order",
       [](int q, int o) {
         DisplayQuad(o, 100, 10, 255);
         DisplayQuad(q, 10, 10, 255);
       }},
      {"a clear between them",
       [](int q, int o) {
         DisplayQuad(q, 10, 10, 255);
         ClearScreen(0);
         DisplayQuad(o, 100, 10, 255);
       }},
      {"nothing drawn", [](int, int) {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Frame([&] { c.draw(quad, otherQuad); }), 1u) << c.name;
    EXPECT_EQ(Still(), 1u) << "back from " << c.name;
  }
}

TEST_F(Presents, QuadsBeforeAClearDoNotCount) {
  ASSERT_EQ(Still(), 1u);
  EXPECT_EQ(Frame([&] {
              DisplayQuad(otherQuad, 300, 100, 255);  // hidden by the clear below
              ClearScreen(clear);
              DisplayQuad(quad, x, 10, alpha);
              DisplayQuad(otherQuad, 100, 10, 255);
            }),
            0u);
}

// Every step carries its texture's content generation, and a texture freed
// in mid-frame has the steps showing it drawn first: a frame recorded equal
// to the one on screen shows the same picture whatever happens to its
// sprites before the present, so it is not presented again.
TEST_F(Presents, ASpriteFreedAfterItsQuadsWereRecordedLeavesTheFrameOnScreen) {
  ASSERT_EQ(Still(), 1u);
  EXPECT_EQ(Frame([&] {
              DisplayQuad(quad, x, 10, alpha);
              DisplayQuad(otherQuad, 100, 10, 255);
              FreeSprite(other);
            }),
            0u);
  EXPECT_EQ(Frame([&] { DisplayQuad(quad, x, 10, alpha); }), 1u)
      << "without the freed sprite's quad";
}

TEST_F(Presents, OutOfSightNothingSwapsAndTheFirstFrameBackSwapsEvenUnchanged) {
  ASSERT_EQ(Still(), 1u);
  HeadlessSetWindowShown(false);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(Still(), 0u) << "still, out of sight";
  x = 11;
  for (int i = 0; i < 10; ++i) ASSERT_EQ(Still(), 0u) << "changed, out of sight";
  HeadlessSetWindowShown(true);
  EXPECT_EQ(Still(), 1u) << "the first frame back";
  EXPECT_EQ(Still(), 0u);
  // Back with the frame shown before, it swaps all the same: the window may
  // have lost its picture while out of sight.
  HeadlessSetWindowShown(false);
  EXPECT_EQ(Still(), 0u);
  HeadlessSetWindowShown(true);
  EXPECT_EQ(Still(), 1u) << "back, unchanged";
}

TEST_F(Presents, AFrameAfterANewScreenSwaps) {
  ASSERT_EQ(Still(), 1u);
  FreeRuntimeServices();
  SetUp();
  EXPECT_EQ(Still(), 1u) << "nothing is on the new screen yet";
}

// The same decisions on each present path, the null backend reporting it.
class OnEachPath : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartHeadlessPlatform(GetParam()));
    ASSERT_STREQ(PresentPathName(), GetParam());
    sprite = CreateBlankSprite(AnyId, 8, 8, SpriteFlagTexture | SpriteFlagAlpha);
    quad = CreateQuad(AnyId, sprite);
  }
  void TearDown() override { FreeRuntimeServices(); }

  // One pass with no clear; the number of swaps it made (0 or 1).
  static std::uint64_t Present(const std::function<void()>& draw) {
    const std::uint64_t before = PresentsSwapped();
    BeginQuadBatch();
    draw();
    EndQuadBatch();
    EXPECT_EQ(PresentFrame(), 1);
    return PresentsSwapped() - before;
  }
  static void Expose() {
    HeadlessExposeWindow();
    while (NextWindowEvent() != EventNone) {
    }
  }
  bool Whole() const { return std::string(GetParam()) == "whole"; }

  int sprite = 0, quad = 0;
};

// The record holds 8,192 quads (platform/frame_record.h); a frame past it is
// drawn through as it fills and only its tail stays recorded. That tail may
// equal the frame on screen, but the frame does not: it is presented, and
// the frame after it has nothing to be compared with.
TEST_P(OnEachPath, AFramePastTheRecordsBoundIsPresentedWhenItsTailEqualsTheFrameOnScreen) {
  const auto one = [this] { DisplayQuad(quad, 10, 10, 255); };
  ASSERT_EQ(Present(one), 1u);
  ASSERT_EQ(Present(one), 0u);
  EXPECT_EQ(Present([&] {
              for (int i = 0; i < 8192; ++i) DisplayQuad(quad, 100 + i % 400, 30 + i / 400, 255);
              one();
            }),
            1u);
  EXPECT_EQ(Present(one), 1u) << "the screen shows the frame past the bound";
  EXPECT_EQ(Present(one), 0u);
}

// An expose shows the presented frame again: from what the path keeps, or on
// the whole path by drawing it again, which only its textures' contents as
// presented allow. After a shown texture's re-upload in mid-frame the whole
// path's repaint waits for the present.
TEST_P(OnEachPath, AnExposeAfterAMidFrameReuploadOfAShownTextureWaitsOnTheWholePath) {
  const auto one = [this] { DisplayQuad(quad, 10, 10, 255); };
  ASSERT_EQ(Present(one), 1u);
  Expose();
  EXPECT_FALSE(RepaintPending()) << "between frames, nothing changed";
  Redraw(sprite, 0xFF00FF00u);
  BeginQuadBatch();
  DisplayQuad(quad, 50, 10, 255);  // the new contents uploaded now, nothing drawn yet
  Expose();
  EXPECT_EQ(RepaintPending(), Whole());
  EndQuadBatch();
  EXPECT_EQ(PresentFrame(), 1);
  EXPECT_FALSE(RepaintPending());
}

INSTANTIATE_TEST_SUITE_P(Paths, OnEachPath, ::testing::Values("copy", "picture", "whole"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
