// What a present redraws when the window keeps the picture on screen (the
// headless platform counts as such a window): the old and the new place of
// each quad that changed in any way, merged where they overlap, apart where
// they are distant, one bounding rectangle past a few, the whole screen for
// a clear, a first frame or a quad without a bound. Also what never reaches
// the record: quads at alpha 0 that would leave the screen as it is, and
// frames past the record's bound.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "support.h"

// Found by the test printer beside the type, in the global namespace.
void PrintTo(const PresentedRect& r, std::ostream* out) {
  *out << "(" << r.x << ", " << r.y << ") " << r.width << " x " << r.height;
}

namespace {

// Pixels a 20 x 20 quad at (x, y) may reach: one more on every side.
PresentedRect Around(int x, int y) {
  return {x - 1, y - 1, 22, 22};
}

class Damage : public HeadlessPlatform {
 protected:
  void SetUp() override {
    HeadlessPlatform::SetUp();
    sprite = CreateBlankSprite(AnyId, 8, 8, SpriteFlagTexture | SpriteFlagAlpha);
    other = CreateBlankSprite(AnyId, 8, 8, SpriteFlagTexture | SpriteFlagAlpha);
    // Cases that start over call SetUp again on the same fixture.
    quads.clear();
    alpha.assign(8, 255);
    for (int i = 0; i < 8; ++i) {
      quads.push_back(CreateQuad(AnyId, i == 1 ? other : sprite));
      TransformQuad(quads.back(), 0, 0, 1, 20, 0, 1, 20, 20, 1, 0, 20, 1);
    }
    xs = {10, 100, 200, 300, 400, 500, 10, 100};
    ys = {10, 10, 10, 10, 10, 10, 150, 150};
  }

  // One pass as the shell draws it: the quads at their places, then the present.
  std::uint64_t Frame() {
    const std::uint64_t before = PresentsSwapped();
    BeginQuadBatch();
    ClearScreen(clear);
    for (std::size_t i = 0; i < quads.size(); ++i) DisplayQuad(quads[i], xs[i], ys[i], alpha[i]);
    EndQuadBatch();
    EXPECT_EQ(PresentFrame(), 1);
    return PresentsSwapped() - before;
  }

  static std::vector<PresentedRect> Rects() {
    const PresentedDamage d = LastPresentDamage();
    return {d.rects, d.rects + d.count};
  }

 public:  // what the cases change
  int sprite = 0, other = 0;
  std::vector<int> quads, xs, ys;
  std::vector<int> alpha = std::vector<int>(8, 255);
  std::uint32_t clear = 0;
};

void Redraw(int sprite) {
  BeginSpriteDrawing(sprite);
  SetDrawingMode(DrawModeReplace);
  DrawBox(2, 2, 1, 1, 0xFF00FF00u);
  EndDrawing();
}

TEST_F(Damage, TheFirstFrameIsWholeThenOnlyTheOldAndNewPlaceOfAChange) {
  ASSERT_EQ(Frame(), 1u);
  EXPECT_TRUE(LastPresentDamage().whole);
  struct Case {
    const char* name;
    std::function<void(Damage&)> change;
    std::vector<PresentedRect> want;
  };
  const Case cases[] = {
      {"moved far: both places, apart",
       [](Damage& t) { t.xs[2] = 250; },
       {Around(200, 10), Around(250, 10)}},
      {"moved a little: one rectangle over both",
       [](Damage& t) { t.xs[2] = 253; },
       {{249, 9, 25, 22}}},
      {"alpha", [](Damage& t) { t.alpha[3] = 100; }, {Around(300, 10)}},
      {"vertex colour in the record",
       [](Damage& t) { QuadRecord(t.quads[4])->vertices[0].colour ^= 0x10; },
       {Around(400, 10)}},
      {"texture coordinates",
       [](Damage& t) { QuadRecord(t.quads[5])->vertices[3].v += 0.25f; },
       {Around(500, 10)}},
      {"texture redrawn: only the quads showing it",
       [](Damage& t) { Redraw(t.other); },
       {Around(100, 10)}},
      {"added",
       [](Damage& t) {
         t.quads.push_back(t.quads[0]);
         t.xs.push_back(300);
         t.ys.push_back(100);
         t.alpha.push_back(255);
       },
       {Around(300, 100)}},
      {"removed from the middle",
       [](Damage& t) {
         t.quads.erase(t.quads.begin() + 3);
         t.xs.erase(t.xs.begin() + 3);
         t.ys.erase(t.ys.begin() + 3);
         t.alpha.erase(t.alpha.begin() + 3);
       },
       {Around(300, 10)}},
      {"off the screen's edge: clipped",
       [](Damage& t) {
         t.xs[5] = 590;
         t.ys[5] = 190;
       },
       {Around(10, 150), {589, 189, 11, 11}}},
      {"the blend pair's destination factor: every quad, eight places",
       [](Damage&) { SetQuadBlending(BlendSrcAlpha, BlendOne); },
       {{9, 9, 591, 191}}},
  };
  for (const Case& c : cases) {
    c.change(*this);
    ASSERT_EQ(Frame(), 1u) << c.name;
    const PresentedDamage d = LastPresentDamage();
    EXPECT_FALSE(d.whole) << c.name;
    EXPECT_EQ(Rects(), c.want) << c.name;
    EXPECT_EQ(Frame(), 0u) << c.name << ", then unchanged";
  }
}

TEST_F(Damage, SixPlacesApartThenTheBoundingRectangle) {
  ASSERT_EQ(Frame(), 1u);
  for (int& a : alpha) a = 254;
  alpha[6] = alpha[7] = 0;  // skipped at alpha 0: their old places only
  ASSERT_EQ(Frame(), 1u);
  EXPECT_EQ(Rects(), (std::vector<PresentedRect>{{9, 9, 512, 162}})) << "eight places";
  for (int& a : alpha) a = 255;
  alpha[6] = alpha[7] = 0;
  ASSERT_EQ(Frame(), 1u);
  EXPECT_EQ(Rects(),
            (std::vector<PresentedRect>{Around(10, 10), Around(100, 10), Around(200, 10),
                                        Around(300, 10), Around(400, 10), Around(500, 10)}))
      << "six places, apart";
  SetQuadBlending(BlendOne, BlendOne);
  ASSERT_EQ(Frame(), 1u);
  EXPECT_EQ(Rects(), (std::vector<PresentedRect>{{9, 9, 512, 162}}))
      << "eight again: under one / one a quad at alpha 0 is drawn";
}

TEST_F(Damage, WholeScreenChangesAreOneRectangle) {
  struct Case {
    const char* name;
    std::function<void(Damage&)> change;
  };
  const Case cases[] = {
      {"clear colour", [](Damage& t) { t.clear = 0x102030; }},
      {"a quad over the whole screen",
       [](Damage& t) {
         TransformQuad(t.quads[0], -10, -10, 1, 600, -10, 1, 600, 200, 1, -10, 200, 1);
       }},
      {"a quad behind the eye (rhw < 0)",
       [](Damage& t) { TransformQuad(t.quads[0], 0, 0, -1, 20, 0, 1, 20, 20, 1, 0, 20, 1); }},
      {"a quad moved while the window was out of sight, which may have lost its picture",
       [](Damage& t) {
         HeadlessSetWindowShown(false);
         PresentFrame();
         HeadlessSetWindowShown(true);
         TransformQuad(t.quads[0], 50, 0, 1, 70, 0, 1, 70, 20, 1, 50, 20, 1);
       }},
      {"a quad at a position that is not a number",
       [](Damage& t) {
         const float nan = std::numeric_limits<float>::quiet_NaN();
         TransformQuad(t.quads[0], nan, 0, 1, 20, 0, 1, 20, 20, 1, 0, 20, 1);
       }},
  };
  ASSERT_EQ(Frame(), 1u);
  for (const Case& c : cases) {
    c.change(*this);
    ASSERT_EQ(Frame(), 1u) << c.name;
    const PresentedDamage d = LastPresentDamage();
    EXPECT_TRUE(d.whole) << c.name;
    EXPECT_EQ(Rects(), (std::vector<PresentedRect>{{0, 0, 600, 200}})) << c.name;
    TransformQuad(quads[0], 0, 0, 1, 20, 0, 1, 20, 20, 1, 0, 20, 1);
    clear = 0;
    ASSERT_EQ(Frame(), 1u) << "back from " << c.name;
  }
}

TEST_F(Damage, FiguresCountWhatWasRedrawnAndPresented) {
  ASSERT_EQ(Frame(), 1u);
  const PresentStats first = PresentStatistics();
  EXPECT_EQ(first.partialPresents, 0u);
  EXPECT_EQ(first.pixelsRedrawn, 600u * 200u);
  EXPECT_EQ(first.pixelsPresented, 600u * 200u);
  EXPECT_EQ(first.quadPixels, 8u * 22u * 22u);
  xs[2] = 250;
  ASSERT_EQ(Frame(), 1u);
  const PresentStats second = PresentStatistics();
  EXPECT_EQ(second.partialPresents, 1u);
  EXPECT_EQ(second.pixelsRedrawn - first.pixelsRedrawn, 2u * 22u * 22u);
  EXPECT_EQ(second.pixelsPresented - first.pixelsPresented, 2u * 22u * 22u);
  EXPECT_EQ(second.quadPixels - first.quadPixels, 22u * 22u) << "one quad in one of the two";
  ASSERT_EQ(Frame(), 0u);
  EXPECT_EQ(PresentStatistics().pixelsRedrawn, second.pixelsRedrawn) << "a skipped frame";
}

// Exact only where alpha 0 gives a source factor 0 and a destination factor 1.
TEST_F(Damage, AQuadAtAlphaZeroIsSkippedOnlyUnderPairsItCannotChange) {
  struct Case {
    int src, dst;
    bool skipped;
    std::uint32_t vertexAlpha = 0;  // the record's own alpha on one vertex, kept by DisplayQuad
  };
  const Case cases[] = {
      {BlendSrcAlpha, BlendInvSrcAlpha, true},
      {BlendSrcAlpha, BlendInvSrcAlpha, false, 0x80},
      {BlendSrcAlpha, BlendOne, true},
      {BlendZero, BlendOne, true},
      {BlendSrcAlphaSat, BlendInvSrcAlpha, true},
      {BlendOne, BlendInvSrcAlpha, false},
      {BlendSrcAlpha, BlendZero, false},
      {BlendSrcColor, BlendOne, false},
      {BlendDestAlpha, BlendOne, false},
      {BlendSrcAlpha, BlendSrcAlpha, false},
  };
  for (const Case& c : cases) {
    SetQuadBlending(c.src, c.dst);
    std::uint32_t& colour = QuadRecord(quads[0])->vertices[2].colour;
    colour = (colour & 0x00FFFFFFu) | c.vertexAlpha << 24;
    alpha[0] = 255;
    Frame();
    ClearRecordedQuads();
    alpha[0] = 0;
    ASSERT_EQ(Frame(), 1u) << c.src << " / " << c.dst;
    EXPECT_EQ(Rects(), (std::vector<PresentedRect>{Around(10, 10)})) << c.src << " / " << c.dst;
    alpha[0] = 0;
    QuadRecord(quads[0])->vertices[1].u += 0.5f;  // a change only a drawn quad could show
    EXPECT_EQ(Frame(), c.skipped ? 0u : 1u) << c.src << " / " << c.dst;
    QuadRecord(quads[0])->vertices[1].u -= 0.5f;
    EXPECT_EQ(RecordedQuadCount(), 16u) << "the recorder still sees every quad";
  }
}

// The program's frames hold eleven quads; a caller may draw any number
// without a present. Past the bound the frame is drawn as it goes and never
// taken for the one on screen.
TEST_F(Damage, AFramePastTheRecordsBoundIsDrawnThroughAndComparedNoMore) {
  const int many = 20000;
  const auto big = [&] {
    const std::uint64_t before = PresentsSwapped();
    BeginQuadBatch();
    ClearScreen(0);
    for (int i = 0; i < many; ++i) DisplayQuad(quads[0], i % 580, 10, 255);
    EndQuadBatch();
    PresentFrame();
    return PresentsSwapped() - before;
  };
  ASSERT_EQ(Frame(), 1u) << "a small frame on screen, which the big one replaces";
  EXPECT_EQ(big(), 1u);
  EXPECT_EQ(big(), 1u) << "an equal frame past the bound still swaps";
  EXPECT_TRUE(LastPresentDamage().whole);
  EXPECT_EQ(Frame(), 1u);
  EXPECT_TRUE(LastPresentDamage().whole) << "nothing to compare with after one";
  EXPECT_EQ(Frame(), 0u);
}

// The swap path, where the back buffer holds the frame as many swaps ago as
// the stack reports: what it must catch up on is the damage of every frame
// since, the present's own included; where it reaches back past what is
// known, or the stack reports no age, the whole.
class BufferAge : public Damage {
 protected:
  const char* PathAsked() override { return "swap"; }

  static std::vector<PresentedRect> Sorted(std::vector<PresentedRect> rects) {
    std::sort(rects.begin(), rects.end(), [](const PresentedRect& a, const PresentedRect& b) {
      return a.x != b.x ? a.x < b.x : a.y < b.y;
    });
    return rects;
  }
};

TEST_F(BufferAge, TheDamageOfTheFramesSinceTheBuffersOwnIsRedrawn) {
  struct Case {
    int age;                          // before the third present
    std::vector<PresentedRect> want;  // empty: whole
  };
  const Case cases[] = {
      {1, {Around(200, 150), Around(400, 150)}},  // the buffer holds the frame on screen
      {2, {Around(10, 150), Around(200, 150), Around(400, 150)}},  // the one before: its move too
      {3, {}},  // the first frame's, which was drawn whole
      {0, {}},  // nothing defined
      {7, {}},  // older than what is kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("age " + std::to_string(c.age));
    TearDown();
    ASSERT_NO_FATAL_FAILURE(SetUp());
    ASSERT_STREQ(PresentPathName(), "swap");
    ASSERT_EQ(Frame(), 1u);
    ASSERT_TRUE(LastPresentDamage().whole) << "the first frame";
    HeadlessSetBufferAge(1);
    xs[6] = 200;
    ASSERT_EQ(Frame(), 1u);
    ASSERT_EQ(Sorted(Rects()), Sorted({Around(10, 150), Around(200, 150)}));
    HeadlessSetBufferAge(c.age);
    xs[6] = 400;
    ASSERT_EQ(Frame(), 1u);
    EXPECT_EQ(LastPresentDamage().whole, c.want.empty());
    if (!c.want.empty()) {
      EXPECT_EQ(Sorted(Rects()), Sorted(c.want));
    }
  }
}

// What an older buffer catches up on is how the frames changed, not how
// much of them was drawn: a frame drawn whole for want of an age leaves the
// next ones partial. A frame found on screen swaps nothing and so ages no
// buffer.
TEST_F(BufferAge, AFrameDrawnWholeAndAnUnchangedOneLeaveTheNextPartial) {
  ASSERT_EQ(Frame(), 1u);
  HeadlessSetBufferAge(0);
  xs[6] = 200;
  ASSERT_EQ(Frame(), 1u);
  EXPECT_TRUE(LastPresentDamage().whole) << "no age: whole";
  HeadlessSetBufferAge(2);
  EXPECT_EQ(Frame(), 0u) << "unchanged: no swap";
  xs[6] = 400;
  ASSERT_EQ(Frame(), 1u);
  EXPECT_EQ(Sorted(Rects()), Sorted({Around(10, 150), Around(200, 150), Around(400, 150)}))
      << "the buffer holds the first frame";
  xs[6] = 300;
  ASSERT_EQ(Frame(), 1u);
  EXPECT_EQ(Sorted(Rects()), Sorted({Around(200, 150), Around(300, 150), Around(400, 150)}))
      << "it holds the frame drawn whole";
}

}  // namespace
