// Quad records, TransformQuad and DisplayQuad as the recorder sees them, and
// how the batch splits into draw calls.
#include <cstring>
#include <vector>

#include "support.h"

namespace {

// Every test here begins on a platform just started and ends by releasing it, so recorded quads,
// ids and the blend pair do not carry over from one test to the next.
class Quads : public HeadlessPlatform {
 protected:
  // The checks are EXPECTs, so a failure is reported and the caller still gets a value, 0 when no
  // quad was made. Each call makes a sprite of its own, so two quads from here never share a
  // texture. The default flags 12 include bit 4, without which CreateQuad refuses the sprite.
  int MakeQuad(int width = 280, int height = 144, int flags = 12) {
    int sprite = CreateBlankSprite(AnyId, width, height, flags);
    EXPECT_NE(sprite, 0);
    int quad = CreateQuad(AnyId, sprite);
    EXPECT_NE(quad, 0) << PlatformError();
    return quad;
  }
};

// Compares whole records, so a change to a field that no test names still shows. Floats count as
// bits here: 0.0f and -0.0f differ.
bool SameBytes(const TexturedQuad& a, const TexturedQuad& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(Quads, NewQuadShowsTheWholeSprite) {
  int sprite = CreateBlankSprite(AnyId, 280, 144, 12);
  int quad = CreateQuad(AnyId, sprite);
  const TexturedQuad* q = QuadRecord(quad);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->sprite, sprite);
  EXPECT_EQ(q->displayWidth, 280);
  EXPECT_EQ(q->displayHeight, 144);
  EXPECT_EQ(q->textureWidth, 280);
  EXPECT_EQ(q->textureHeight, 144);
  EXPECT_EQ(q->transformed, 0);
  // The texture corners follow strip order: top-left, top-right, bottom-left, bottom-right.
  const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int i = 0; i < 4; ++i) {
    const QuadVertex& v = q->vertices[i];
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, 0.0f);
    EXPECT_EQ(v.rhw, 1.0f);
    // The top byte, alpha, is 0 in a stored record; DisplayQuad supplies it for each draw.
    EXPECT_EQ(v.colour, 0x00FFFFFFu);
    EXPECT_EQ(v.u, uv[i][0]) << "vertex " << i;
    EXPECT_EQ(v.v, uv[i][1]) << "vertex " << i;
  }
}

TEST_F(Quads, NoQuadWithoutATextureSprite) {
  int plain = CreateBlankSprite(AnyId, 8, 8, SpriteFlagAlpha);  // no flag 4
  EXPECT_EQ(CreateQuad(AnyId, plain), 0);
  EXPECT_EQ(CreateQuad(AnyId, 9999), 0);
  EXPECT_STRNE(PlatformError(), "");
  EXPECT_EQ(QuadRecord(9999), nullptr);
}

TEST_F(Quads, RecordsKeepTheirAddressAndFreeingForgetsThem) {
  int first = MakeQuad();
  TexturedQuad* record = QuadRecord(first);
  std::vector<int> more;
  // A hundred further records would move the first one if they lay in an array that grows. Callers
  // keep the pointer from QuadRecord across such calls, so the address has to stay.
  for (int i = 0; i < 100; ++i) more.push_back(MakeQuad(4, 4));
  EXPECT_EQ(QuadRecord(first), record);
  FreeQuad(first);
  EXPECT_EQ(QuadRecord(first), nullptr);
  FreeQuad(first);  // unknown now: nothing happens
  EXPECT_NE(QuadRecord(more.back()), nullptr);
  // An explicit id replaces its quad, also the one asked for last.
  const int other = CreateBlankSprite(AnyId, 8, 2, 12);
  // The lookup just above asked for this very id, so an answer remembered from it would now be
  // stale.
  EXPECT_EQ(CreateQuad(more.back(), other), more.back());
  ASSERT_NE(QuadRecord(more.back()), nullptr);
  EXPECT_EQ(QuadRecord(more.back())->sprite, other);
  EXPECT_EQ(QuadRecord(more.back())->textureWidth, 8);
}

TEST_F(Quads, TransformQuadPlacesCornersInStripOrder) {
  int quad = MakeQuad();
  TexturedQuad* q = QuadRecord(quad);
  // Marks a colour and a texture coordinate before the transform, to show below that it writes
  // positions and rhw but leaves these alone.
  q->vertices[2].colour = 0x00123456;
  q->vertices[2].u = 0.25f;
  TransformQuad(quad, 10, 20, 1,  // corner 1: top-left
                80, 21, 2,        // corner 2: top-right
                81, 90, 4,        // corner 3: bottom-right
                11, 91, 0.5f);    // corner 4: bottom-left
  struct Expected {
    float x, y, rhw;
  };
  // Vertex 2 takes corner 4 and vertex 3 corner 3.
  const Expected expected[4] = {
      {9.5f, 19.5f, 1.0f}, {79.5f, 20.5f, 0.5f}, {10.5f, 90.5f, 2.0f}, {80.5f, 89.5f, 0.25f}};
  // Each corner is given as x, y and depth. Half a pixel comes off x and y, and rhw is 1 / depth:
  // corner 4 at (11, 91) with depth 0.5 becomes vertex 2 at (10.5, 90.5) with rhw 2. These values
  // are exact in binary, so plain equality will do.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(q->vertices[i].x, expected[i].x) << "vertex " << i;
    EXPECT_EQ(q->vertices[i].y, expected[i].y) << "vertex " << i;
    EXPECT_EQ(q->vertices[i].rhw, expected[i].rhw) << "vertex " << i;
    EXPECT_EQ(q->vertices[i].z, 0.0f) << "z is left alone";
  }
  EXPECT_EQ(q->vertices[2].colour, 0x00123456u);
  EXPECT_EQ(q->vertices[2].u, 0.25f);
  EXPECT_EQ(q->vertices[2].v, 1.0f);
  EXPECT_EQ(q->transformed, 1);

  TexturedQuad before = *q;
  TransformQuad(quad + 1000, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1);  // no such quad
  EXPECT_TRUE(SameBytes(*q, before));
}

TEST_F(Quads, DisplayQuadCopiesWithOffsetAndAlpha) {
  int quad = MakeQuad();
  TransformQuad(quad, 10, 20, 1, 80, 20, 1, 80, 90, 2, 10, 90, 2);
  TexturedQuad* q = QuadRecord(quad);
  // Colour bits are set and the top byte is left 0, so the check below sees both that the colour
  // survives and that the alpha is put in.
  for (QuadVertex& v : q->vertices) v.colour = 0x00FF8040;
  const TexturedQuad before = *q;

  struct Case {
    int alpha;
    std::uint32_t alphaBits;
  };
  // Only the low byte of the alpha argument counts.
  const Case cases[] = {
      {0x80, 0x80000000u}, {0, 0}, {255, 0xFF000000u}, {0x1FF, 0xFF000000u}, {-1, 0xFF000000u}};
  BeginQuadBatch();
  for (const Case& c : cases) {
    // The batch stays open over all cases; emptying the recorder makes index 0 the quad of the
    // current case.
    ClearRecordedQuads();
    DisplayQuad(quad, 5, -7, c.alpha);
    ASSERT_EQ(RecordedQuadCount(), 1u);
    const RecordedQuad& r = RecordedQuadAt(0);
    EXPECT_EQ(r.sprite, q->sprite);
    for (int i = 0; i < 4; ++i) {
      // The offset is added to the stored position, which already has the half-pixel shift: vertex
      // 0 goes from 9.5 to 14.5 in x and from 19.5 to 12.5 in y.
      EXPECT_EQ(r.vertices[i].x, before.vertices[i].x + 5) << "vertex " << i;
      EXPECT_EQ(r.vertices[i].y, before.vertices[i].y - 7) << "vertex " << i;
      EXPECT_EQ(r.vertices[i].rhw, before.vertices[i].rhw);
      EXPECT_EQ(r.vertices[i].u, before.vertices[i].u);
      EXPECT_EQ(r.vertices[i].v, before.vertices[i].v);
      EXPECT_EQ(r.vertices[i].colour, 0x00FF8040u | c.alphaBits) << "alpha " << c.alpha;
    }
  }
  EndQuadBatch();
  EXPECT_TRUE(SameBytes(*q, before)) << "the stored record must not change";

  ClearRecordedQuads();
  DisplayQuad(quad + 1000, 0, 0, 255);
  EXPECT_EQ(RecordedQuadCount(), 0u);
}

TEST_F(Quads, UntransformedQuadIsLaidOutFromItsDisplaySize) {
  int quad = MakeQuad(280, 144);
  TexturedQuad* q = QuadRecord(quad);
  // A display size unlike the 280 x 144 texture shows which of the two sets the layout. With x =
  // 10 the edges are 10 - 0.5 = 9.5 and 9.5 + 70 = 79.5.
  q->displayWidth = 70;
  q->displayHeight = 30;
  DisplayQuad(quad, 10, 20, 255);
  ASSERT_EQ(RecordedQuadCount(), 1u);
  const RecordedQuad& r = RecordedQuadAt(0);
  // Same half-pixel shift as a transformed quad: covers columns 10..79, rows 20..49.
  const float expected[4][2] = {{9.5f, 19.5f}, {79.5f, 19.5f}, {9.5f, 49.5f}, {79.5f, 49.5f}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(r.vertices[i].x, expected[i][0]) << "vertex " << i;
    EXPECT_EQ(r.vertices[i].y, expected[i][1]) << "vertex " << i;
    EXPECT_EQ(r.vertices[i].colour, 0xFFFFFFFFu);
  }
  EXPECT_EQ(q->vertices[1].x, 0.0f) << "the stored record must not change";
}

TEST_F(Quads, BlendPairInForceIsRecordedAndKeptAcrossFrames) {
  int quad = MakeQuad();
  BeginQuadBatch();
  DisplayQuad(quad, 0, 0, 255);
  SetQuadBlending(BlendOne, BlendOne);
  DisplayQuad(quad, 0, 0, 255);
  EndQuadBatch();
  BeginQuadBatch();
  DisplayQuad(quad, 0, 0, 255);
  SetQuadBlending(99, BlendOne);  // not a blend code: the pair stays
  DisplayQuad(quad, 0, 0, 255);
  EndQuadBatch();
  ASSERT_EQ(RecordedQuadCount(), 4u);
  // The first quad shows the pair in force before any call; the third shows that a new batch does
  // not bring that pair back.
  const int expected[4][2] = {{5, 6}, {2, 2}, {2, 2}, {2, 2}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(RecordedQuadAt(i).blendSrc, expected[i][0]) << "quad " << i;
    EXPECT_EQ(RecordedQuadAt(i).blendDst, expected[i][1]) << "quad " << i;
  }
}

// Stands outside the fixture because it must start the services without opening a window or
// screen, and so it releases them itself.
TEST(QuadsWithoutScreen, SetQuadBlendingChangesNothing) {
  SelectHeadlessMode();
  ASSERT_EQ(InitRuntimeServices(), 1);
  StartQuadService();
  int sprite = CreateBlankSprite(AnyId, 4, 4, 12);
  int quad = CreateQuad(AnyId, sprite);
  SetQuadBlending(BlendOne, BlendOne);
  DisplayQuad(quad, 0, 0, 255);
  ASSERT_EQ(RecordedQuadCount(), 1u);
  EXPECT_EQ(RecordedQuadAt(0).blendSrc, BlendSrcAlpha);
  EXPECT_EQ(RecordedQuadAt(0).blendDst, BlendInvSrcAlpha);
  FreeRuntimeServices();
}

TEST_F(Quads, OneDrawCallPerRunOfTextureAndBlendPair) {
  int a = MakeQuad(8, 8);
  int b = MakeQuad(8, 8);
  // Runs are told apart by texture, not by quad id, and this pair of quads tests that.
  int a2 = CreateQuad(AnyId, QuadRecord(a)->sprite);  // a second quad on a's sprite
  ASSERT_NE(a2, 0);
  struct Case {
    const char* name;
    std::vector<int> steps;  // quad ids; 0 switches to additive blending
    std::size_t drawCalls;
  };
  const Case cases[] = {
      {"empty frame", {}, 0},
      {"one quad", {a}, 1},
      {"same sprite through two quads", {a, a2, a, a2}, 1},
      {"texture changes", {a, b, a}, 3},
      {"blend change splits a run", {a, 0, a}, 2},
      {"blend change between sprites", {a, b, 0, b}, 3},
  };
  for (const Case& c : cases) {
    // The pair outlasts a batch. Without this reset the last case would begin additive, its switch
    // would change nothing, and a, b, b would give 2 draw calls instead of 3.
    SetQuadBlending(BlendSrcAlpha, BlendInvSrcAlpha);
    BeginQuadBatch();
    for (int step : c.steps) {
      // CreateQuad returns 0 only for failure, so 0 is free to serve as the marker.
      if (step == 0) {
        SetQuadBlending(BlendOne, BlendOne);
      } else {
        DisplayQuad(step, 0, 0, 255);
      }
    }
    EndQuadBatch();
    EXPECT_EQ(LastBatchDrawCalls(), c.drawCalls) << c.name;
  }
}

TEST_F(Quads, ClearScreenKeepsDrawOrderByHandingOnTheBatch) {
  int a = MakeQuad(8, 8);
  BeginQuadBatch();
  DisplayQuad(a, 0, 0, 255);
  ClearScreen(0);  // the quad before the clear must be drawn before it
  DisplayQuad(a, 0, 0, 255);
  EndQuadBatch();
  // Without the clear between them, both quads would share a texture and blend pair and make one
  // draw call.
  EXPECT_EQ(LastBatchDrawCalls(), 2u);
}

TEST_F(Quads, RecorderCanBeSwitchedOff) {
  int a = MakeQuad(8, 8);
  SetQuadRecording(false);
  BeginQuadBatch();
  DisplayQuad(a, 0, 0, 255);
  EndQuadBatch();
  // Switching the recorder on again adds nothing for quads already shown, so the count below is
  // still 0.
  SetQuadRecording(true);
  EXPECT_EQ(RecordedQuadCount(), 0u);
  EXPECT_EQ(LastBatchDrawCalls(), 1u) << "the quad still reached the batch";
}

}  // namespace
