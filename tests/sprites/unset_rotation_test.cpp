// Before the first SetViewRotation the rotation is all zero, so every point
// collapses onto the screen origin at the focal depth. ResetSprites brings
// the layer back to that state, as at program start.
#include <gtest/gtest.h>

#include <string>

#include "sprites/sprites.h"
#include "support.h"

namespace {

TEST(UnsetViewRotation, SendsEveryPointToTheOriginAtFocalDepth) {
  SetViewRotation(30, 40, 50);
  ResetSprites();
  for (int i = 0; i < 9; ++i) ASSERT_EQ(ViewRotation().m[i], 0.0f) << i;
  const Matrix3 identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
  const Vec3 points[] = {{0, 0, 0}, {70, 70, 0}, {-5, 3, 9}};
  const Vec3 positions[] = {{0, 0, 0}, {10, 20, 0}, {10, 20, 1000}};
  for (const Vec3& p : points) {
    for (const Vec3& t : positions) {
      Vec3 point = p;
      ProjectPoint(point, identity, t, FocalLength);
      EXPECT_EQ(point.x, 0.0f);
      EXPECT_EQ(point.y, 0.0f);
      EXPECT_EQ(point.z, 1000.0f);
    }
  }
}

// The fixture has set the identity rotation, which sprites draw straight on.
using UnsetViewRotationAfterReset = HeadlessSprites;

TEST_F(UnsetViewRotationAfterReset, ADrawCollapsesLikeOneBeforeAnyRotation) {
  ResetSprites();
  AddSpriteLayer(CreateSpriteObject(0, -1, -1), MakeSprite(70, 70));
  EXPECT_STREQ(SpritesError(), "");
  const std::vector<RecordedQuad> quads = Draw(0, 10.0f, 20.0f);
  ASSERT_EQ(quads.size(), 1u);
  for (const QuadVertex& v : quads[0].vertices) {
    EXPECT_EQ(v.x, -0.5f);
    EXPECT_EQ(v.y, -0.5f);
    EXPECT_EQ(v.rhw, 1.0f / FocalLength);
  }
  // The draw goes on as ever; the reason names the call that was missed.
  const std::string reason = SpritesError();
  EXPECT_NE(reason.find("SetViewRotation"), std::string::npos) << reason;

  SetViewRotation(0, 0, 0);
  EXPECT_STREQ(SpritesError(), "");
  const std::vector<RecordedQuad> straight = Draw(0, 10.0f, 20.0f);
  ASSERT_EQ(straight.size(), 1u);
  EXPECT_EQ(straight[0].vertices[0].x, 9.5f);
  EXPECT_STREQ(SpritesError(), "") << "a draw after the call leaves no reason";
}

}  // namespace
