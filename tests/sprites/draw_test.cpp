// Drawing, read from the quads the headless platform recorded: corner
// positions and texture points, the vertex order the facing test picks,
// nine-slice cells, the blend pair, alpha and colour, and no allocation.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <utility>
#include <vector>

#include "bench/alloc_counter.h"
#include "support.h"

namespace {

using Drawing = HeadlessSprites;

// Pairs an object-space point with the texture point that must travel with it. MatchCorners
// projects the point itself, so a case states what it expects without working out screen positions
// by hand.
struct Corner {
  Vec3 object;  // object-space point
  float u, v;   // texture point it must carry
};

// Twice the signed area of triangle abc. With y pointing down a positive result means clockwise:
// (0,0), (70,0), (0,70) gives 70 * 70 - 0 * 0 = 4900.
float Cross(const QuadVertex& a, const QuadVertex& b, const QuadVertex& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Both triangles of the strip run clockwise on screen (y down), so the
// device's culling keeps them.
void ExpectKeptByCulling(const RecordedQuad& quad) {
  EXPECT_GT(Cross(quad.vertices[0], quad.vertices[1], quad.vertices[2]), 0.0f);
  // In a strip the second triangle winds the other way, so vertices 1, 2, 3 are taken as 2, 1, 3.
  // For a 70 x 70 square that is bottom-left, top-right, bottom-right, which gives +4900 like the
  // first triangle.
  EXPECT_GT(Cross(quad.vertices[2], quad.vertices[1], quad.vertices[3]), 0.0f);
}

// Every recorded vertex sits at the projection of one of the corners (less
// half a pixel), with that corner's texture point and depth; returns the
// corner index each vertex came from.
std::vector<int> MatchCorners(const RecordedQuad& quad, const SpriteObject& object,
                              const Corner (&corners)[4]) {
  // One entry per vertex in strip order, so the result compares directly with FrontOrder or
  // MirroredOrder. A vertex that matches no corner adds -1, which makes that comparison fail too.
  std::vector<int> from;
  for (const QuadVertex& vertex : quad.vertices) {
    int found = -1;
    // The search does not stop at a match: where two corners project to the same spot the later
    // one wins. The corners passed in therefore have to lie apart on screen for the returned order
    // to mean anything.
    for (int c = 0; c < 4; ++c) {
      Vec3 p = corners[c].object;
      // Projects in place, hence the copy in p. The position comes from the object, where a draw
      // stores its x and y, so the match has to follow the draw it checks, with the same view
      // rotation still set.
      ProjectPoint(p, object.matrix, object.position, FocalLength);
      if (std::fabs(vertex.x - (p.x - 0.5f)) < 1e-3f &&
          std::fabs(vertex.y - (p.y - 0.5f)) < 1e-3f) {
        found = c;
        // After ProjectPoint, z holds the distance from the viewer, and the vertex carries its
        // reciprocal: 1/1000 for an object at z 0, 1/1500 at z 500.
        EXPECT_FLOAT_EQ(vertex.rhw, 1.0f / p.z);
      }
    }
    EXPECT_NE(found, -1) << "vertex at " << vertex.x << "," << vertex.y;
    // Without a match found is -1 and must not index corners.
    if (found >= 0) {
      EXPECT_FLOAT_EQ(vertex.u, corners[found].u) << "corner " << found;
      EXPECT_FLOAT_EQ(vertex.v, corners[found].v) << "corner " << found;
    }
    from.push_back(found);
  }
  return from;
}

// Clockwise from the top left, the order in which the Corner arrays below are written. The enum is
// unscoped so that its values convert to the int entries MatchCorners returns.
enum CornerIndex { TL, TR, BR, BL };
// The strip order: top row left to right, then bottom row.
const std::vector<int> FrontOrder = {TL, TR, BL, BR};
// The same strip with its rows exchanged, which reverses the winding. With x mirrored the object's
// BL, BR, TL lie at (0,70), (-70,70), (0,0), and Cross gives (-70) * (-70) - 0 = 4900, clockwise
// again.
const std::vector<int> MirroredOrder = {BL, BR, TL, TR};

// A 70 x 70 object from a 70 x 70 sprite, anchor 0, identity matrix.
SpriteObject* Square(ObjectId id = 0) {
  // Size -1 leaves the object to take its size from the sprite of the layer added next, which is
  // why the cases below find 70 x 70 without setting it.
  SpriteObject* object = CreateSpriteObject(id, -1, -1);
  AddSpriteLayer(object, MakeSprite(70, 70));
  return object;
}

// At z 0 the distance equals the focal length, so the scale is 1 and the values can be compared
// exactly: the left edge is 10 - 0.5 = 9.5, the right edge 10 + 70 - 0.5 = 79.5.
TEST_F(Drawing, PlainLayerAtDepthZeroLandsOnWholePixels) {
  SpriteObject* object = Square();
  const auto quads = Draw(0, 10.0f, 20.0f);
  ASSERT_EQ(quads.size(), 1u);
  const RecordedQuad& quad = quads[0];
  const float expected[4][4] = {
      // x, y, u, v per vertex in strip order
      {9.5f, 19.5f, 0, 0},   // top-left
      {79.5f, 19.5f, 1, 0},  // top-right
      {9.5f, 89.5f, 0, 1},   // bottom-left
      {79.5f, 89.5f, 1, 1},  // bottom-right
  };
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(quad.vertices[i].x, expected[i][0]) << i;
    EXPECT_EQ(quad.vertices[i].y, expected[i][1]) << i;
    EXPECT_EQ(quad.vertices[i].z, 0.0f) << i;
    EXPECT_EQ(quad.vertices[i].rhw, 1.0f / 1000.0f) << i;
    EXPECT_EQ(quad.vertices[i].u, expected[i][2]) << i;
    EXPECT_EQ(quad.vertices[i].v, expected[i][3]) << i;
    // Opaque white: Draw was given no alpha and the layer no colour.
    EXPECT_EQ(quad.vertices[i].colour, 0xFFFFFFFFu) << i;
  }
  EXPECT_EQ(quad.sprite, object->layers.items.front().sprite);
  // A draw writes its x and y into the object. MatchCorners and ReferenceCells depend on this, as
  // they project with the object's position afterwards.
  EXPECT_EQ(object->position.x, 10.0f);
  EXPECT_EQ(object->position.y, 20.0f);
  ExpectKeptByCulling(quad);
}

// The anchor shifts the rectangle by a share of its size: the left edge is 100 - 0.5 * 70 - 0.5 =
// 64.5, the top 50 - 35 - 0.5 = 14.5. Vertices 0 and 3 are opposite corners, so together they fix
// the whole rectangle.
TEST_F(Drawing, HalfAnchorsCentreTheObject) {
  SpriteObject* object = Square();
  object->anchorX = 0.5f;
  object->anchorY = 0.5f;
  const auto quads = Draw(0, 100.0f, 50.0f);
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].vertices[0].x, 64.5f);
  EXPECT_EQ(quads[0].vertices[0].y, 14.5f);
  EXPECT_EQ(quads[0].vertices[3].x, 134.5f);
  EXPECT_EQ(quads[0].vertices[3].y, 84.5f);
}

TEST_F(Drawing, FacingTestPicksTheOrderThatSurvivesCulling) {
  // Each case combines an object matrix with a view rotation in degrees: a about z, b about y, c
  // about x. One reversed axis turns the winding round; two cancel out, so the half turn in the
  // plane keeps the front order.
  const struct {
    const char* name;
    Matrix3 matrix;
    float a, b, c;
    bool mirrored;
  } cases[] = {
      {"identity", {{1, 0, 0, 0, 1, 0, 0, 0, 1}}, 0, 0, 0, false},
      {"twice as wide", {{2, 0, 0, 0, 1, 0, 0, 0, 1}}, 0, 0, 0, false},
      {"mirror x", {{-1, 0, 0, 0, 1, 0, 0, 0, 1}}, 0, 0, 0, true},
      {"mirror y", {{1, 0, 0, 0, -1, 0, 0, 0, 1}}, 0, 0, 0, true},
      {"half turn in the plane", {{-1, 0, 0, 0, -1, 0, 0, 0, 1}}, 0, 0, 0, false},
      {"view turned 90 about z", {{1, 0, 0, 0, 1, 0, 0, 0, 1}}, 90, 0, 0, false},
      {"view turned over about y", {{1, 0, 0, 0, 1, 0, 0, 0, 1}}, 0, 180, 0, true},
      {"view turned over about x", {{1, 0, 0, 0, 1, 0, 0, 0, 1}}, 0, 0, 180, true},
      {"view tilted 40 about y", {{1, 0, 0, 0, 1, 0, 0, 0, 1}}, 0, 40, 0, false},
  };
  const Corner corners[4] = {
      {{0, 0, 0}, 0, 0}, {{70, 0, 0}, 1, 0}, {{70, 70, 0}, 1, 1}, {{0, 70, 0}, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new registry for each case, since Square makes object 0 every time.
    CreateSpriteRegistry();
    SpriteObject* object = Square();
    object->matrix = c.matrix;
    // ProjectPoint takes no view argument, so the rotation set here must stay in force until
    // MatchCorners has projected its corners.
    SetViewRotation(c.a, c.b, c.c);
    const auto quads = Draw(0, 200.0f, 80.0f);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(MatchCorners(quads[0], *object, corners), c.mirrored ? MirroredOrder : FrontOrder);
    ExpectKeptByCulling(quads[0]);
    // The bottom-up texture rectangle of the mirrored order shows in the record.
    EXPECT_EQ(object->layers.items.front().quadPtr->displayHeight, c.mirrored ? -70 : 70);
  }
  // The view rotation is not held by the object, so it is put back for whatever draws next.
  SetViewRotation(0, 0, 0);
}

// The facing test asks whether the cross product is at least 0. Width 0 gives 0 * 70 - 0 = 0,
// which passes and takes the front order; with NaN the comparison is false, so the mirrored order
// follows.
TEST_F(Drawing, DegenerateRectangleTakesTheFrontOrderUnlessNotANumber) {
  SpriteObject* object = Square();
  const struct {
    float width, height;
    float firstV;  // v of vertex 0: 0 for the front order, 1 for the mirrored
  } cases[] = {{0.0f, 70.0f, 0.0f}, {70.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {NAN, 70.0f, 1.0f}};
  for (const auto& c : cases) {
    object->width = c.width;
    object->height = c.height;
    const auto quads = Draw(0, 10.0f, 20.0f);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].vertices[0].v, c.firstV) << c.width << "x" << c.height;
    // Vertices 0 and 2 are the two ends of the left edge, so one must carry v 0 and the other v 1,
    // whichever row comes first.
    EXPECT_EQ(quads[0].vertices[2].v, 1.0f - c.firstV) << c.width << "x" << c.height;
  }
}

TEST_F(Drawing, ClipChoosesTheTexturePointsOfTheCorners) {
  SpriteObject* object = CreateSpriteObject(0, 280, 144);
  // The clip starts at pixel 70 of 280 and is 70 wide, so u runs from 70/280 = 0.25 to 140/280 =
  // 0.5, and v from 0 to 70/144.
  SetLayerClip(0, 70.0f, 0.0f, 70.0f, 70.0f, 0);
  // Height -1 means the same as the width, so the object is 70 x 70.
  SetSpriteObjectSize(0, 70.0f, -1.0f);
  const float vB = 70.0f / 144;
  const Corner corners[4] = {{{0, 0, 0}, 0.25f, 0},
                             {{70, 0, 0}, 0.5f, 0},
                             {{70, 70, 0}, 0.5f, vB},
                             {{0, 70, 0}, 0.25f, vB}};
  auto quads = Draw(0, 10.0f, 20.0f);
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(MatchCorners(quads[0], *object, corners), FrontOrder);

  // Mirrors x. Each object corner keeps its own texture point, so the same corners array still
  // holds, and just the order of the vertices changes.
  object->matrix.m[0] = -1.0f;
  quads = Draw(0, 300.0f, 20.0f);
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(MatchCorners(quads[0], *object, corners), MirroredOrder);
}

// With all margins 0 the inner grid lines fall on the outer ones: the columns are -17.5, -17.5,
// 52.5, 52.5 for anchor 0.25. The centre cell is then the whole rectangle, and the other eight
// collapse to lines or points.
TEST_F(Drawing, NineSliceWithoutMarginsMatchesThePlainLayer) {
  SpriteObject* object = Square();
  object->anchorX = 0.25f;
  const auto plain = Draw(0, 30.0f, 40.0f);
  ASSERT_EQ(plain.size(), 1u);
  object->layers.items.front().nineSlice = 1;
  const auto cells = Draw(0, 30.0f, 40.0f);
  ASSERT_EQ(cells.size(), 9u);
  // Cells come row by row, so cell r,c has index r * 3 + c and 4 is the centre.
  for (int i = 0; i < 9; ++i) {
    const auto& v = cells[i].vertices;
    if (i == 4) {
      for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(v[k].x, plain[0].vertices[k].x) << k;
        EXPECT_EQ(v[k].y, plain[0].vertices[k].y) << k;
        EXPECT_EQ(v[k].rhw, plain[0].vertices[k].rhw) << k;
        EXPECT_EQ(v[k].u, plain[0].vertices[k].u) << k;
        EXPECT_EQ(v[k].v, plain[0].vertices[k].v) << k;
        EXPECT_EQ(v[k].colour, plain[0].vertices[k].colour) << k;
      }
    } else {
      // Every other cell has no area on screen and none in the texture.
      EXPECT_EQ(Cross(v[0], v[1], v[2]), 0.0f) << "cell " << i;
      // The product is 0 as soon as the cell has no width or no height in the texture, which
      // covers edge and corner cells alike.
      EXPECT_EQ((v[3].u - v[0].u) * (v[3].v - v[0].v), 0.0f) << "cell " << i;
    }
  }
}

// A 30 x 30 source with margins top 5, right 7, bottom 9, left 11, as a
// nine-slice layer of object 0 sized 90 x 90.
SpriteObject* SlicedSquare() {
  // The four margins differ from one another, so a mix-up of two sides shows up as a wrong edge in
  // the tests that use this object.
  SpriteObject* object = CreateSpriteObject(0, -1, -1);
  AddSpriteLayer(object, MakeSprite(30, 30));
  SpriteLayer& layer = object->layers.items.front();
  layer.nineSlice = 1;
  layer.marginTop = 5;
  layer.marginRight = 7;
  layer.marginBottom = 9;
  layer.marginLeft = 11;
  // Height -1 copies the width, so the object becomes 90 x 90 while its source stays 30 x 30. The
  // middle column has to stretch from 30 - 11 - 7 = 12 pixels to 72.
  SetSpriteObjectSize(0, 90.0f, -1.0f);
  return object;
}

// Object-space edges of SlicedSquare's cells, and its texture edges.
const float SliceX[4] = {0, 11, 83, 90}, SliceY[4] = {0, 5, 81, 90};
// The right and bottom margins count back from the far edge: 30 - 7 = 23 and 30 - 9 = 21 in the
// texture, where the object has 90 - 7 = 83 and 90 - 9 = 81.
const float SliceU[4] = {0, 11.0f / 30, 23.0f / 30, 1}, SliceV[4] = {0, 5.0f / 30, 21.0f / 30, 1};

TEST_F(Drawing, NineSliceDrawnLargerKeepsItsCornerCells) {
  SlicedSquare();
  const auto cells = Draw(0, 10.0f, 20.0f);
  ASSERT_EQ(cells.size(), 9u);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      SCOPED_TRACE(testing::Message() << "cell " << r << "," << c);
      const auto& v = cells[r * 3 + c].vertices;
      EXPECT_EQ(v[0].x, 10 + SliceX[c] - 0.5f);
      EXPECT_EQ(v[0].y, 20 + SliceY[r] - 0.5f);
      EXPECT_EQ(v[3].x, 10 + SliceX[c + 1] - 0.5f);
      EXPECT_EQ(v[3].y, 20 + SliceY[r + 1] - 0.5f);
      // Positions are compared exactly, but fractions of 30 are not exact in a float, so the
      // texture points get the usual few-ulp tolerance.
      EXPECT_FLOAT_EQ(v[0].u, SliceU[c]);
      EXPECT_FLOAT_EQ(v[0].v, SliceV[r]);
      EXPECT_FLOAT_EQ(v[3].u, SliceU[c + 1]);
      EXPECT_FLOAT_EQ(v[3].v, SliceV[r + 1]);
      ExpectKeptByCulling(cells[r * 3 + c]);
    }
  }
  // Corner cells keep their margins on screen: left or right by top or bottom.
  const float sizes[4][3] = {{0, 11, 5}, {2, 7, 5}, {6, 11, 9}, {8, 7, 9}};
  // Each row of sizes is a cell index, then the width and height expected. Cell 8, at the bottom
  // right, spans 83 to 90 by 81 to 90, hence 7 x 9.
  for (const auto& size : sizes) {
    const auto& v = cells[static_cast<int>(size[0])].vertices;
    EXPECT_EQ(v[3].x - v[0].x, size[1]) << "cell " << size[0];
    EXPECT_EQ(v[3].y - v[0].y, size[2]) << "cell " << size[0];
  }
}

// The mirrored object covers 110 to 200 on screen. A cell that kept the front order would be
// culled and leave a hole, so each of the nine is checked for both its order and its winding.
TEST_F(Drawing, MirroredNineSliceTurnsEveryCellTheSameWay) {
  SpriteObject* object = SlicedSquare();
  object->matrix.m[0] = -1.0f;
  const auto cells = Draw(0, 200.0f, 20.0f);
  ASSERT_EQ(cells.size(), 9u);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      SCOPED_TRACE(testing::Message() << "cell " << r << "," << c);
      // Listed clockwise from the top left, as CornerIndex numbers them; MatchCorners returns
      // indexes into this array.
      const Corner corners[4] = {{{SliceX[c], SliceY[r], 0}, SliceU[c], SliceV[r]},
                                 {{SliceX[c + 1], SliceY[r], 0}, SliceU[c + 1], SliceV[r]},
                                 {{SliceX[c + 1], SliceY[r + 1], 0}, SliceU[c + 1], SliceV[r + 1]},
                                 {{SliceX[c], SliceY[r + 1], 0}, SliceU[c], SliceV[r + 1]}};
      EXPECT_EQ(MatchCorners(cells[r * 3 + c], *object, corners), MirroredOrder);
      ExpectKeptByCulling(cells[r * 3 + c]);
    }
  }
}

// Margins are not clamped: the inner columns lie at 20 and 30 - 20 = 10, so the middle cell runs
// right to left. The order is chosen once from the outer corners of the layer, not from the cell's
// own winding.
TEST_F(Drawing, OverlappingMarginsStillGiveNineCellsInTheLayersOrder) {
  SpriteObject* object = CreateSpriteObject(0, -1, -1);
  AddSpriteLayer(object, MakeSprite(30, 30));
  SpriteLayer& layer = object->layers.items.front();
  layer.nineSlice = 1;
  layer.marginLeft = layer.marginRight = 20;  // 40 of 30 pixels
  const auto cells = Draw(0, 10.0f, 20.0f);
  ASSERT_EQ(cells.size(), 9u);
  // The middle column runs backwards (x 30 to 20), yet keeps the front order.
  EXPECT_EQ(cells[4].vertices[0].x, 29.5f);
  EXPECT_EQ(cells[4].vertices[1].x, 19.5f);
  EXPECT_EQ(cells[4].vertices[0].v, 0.0f);
}

TEST_F(Drawing, LayersDrawInListOrderAndTheCursorEndsOnTheLast) {
  SpriteObject* object = Square();
  AddSpriteLayer(object, MakeSprite(8, 8));
  AddSpriteLayer(object, MakeSprite(4, 4));
  // Moves the object from distance 1000 to 1500, so rhw shows whether the draw uses the z stored
  // in the object. Draw itself takes just x and y.
  object->position.z = 500.0f;
  std::vector<int> sprites;
  for (const SpriteLayer& layer : object->layers.items) sprites.push_back(layer.sprite);

  const auto quads = Draw(0, 10.0f, 20.0f, 77);
  ASSERT_EQ(quads.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(quads[i].sprite, sprites[i]) << i;
    // Alpha sits in the top byte of the vertex colour.
    EXPECT_EQ(quads[i].vertices[0].colour >> 24, 77u) << i;
    EXPECT_FLOAT_EQ(quads[i].vertices[0].rhw, 1.0f / 1500.0f) << i;
  }
  EXPECT_EQ(object->position.z, 500.0f);
  // The draw must leave the object's cursor on the last layer. This shows it through a layer added
  // afterwards, which has to land at the end of the list.
  SpriteLayer* added = AddSpriteLayer(object, MakeSprite(2, 2));
  EXPECT_EQ(&object->layers.items.back(), added);
}

// The grid of a layer as the drawing lays it out (2 x 2 plain, 4 x 4
// nine-slice), every point through ProjectPoint, then the vertices each cell
// must carry in the order the facing test picks: the full projection that a
// straight-on draw may shorten, as a reference.
std::vector<RecordedQuad> ReferenceCells(const SpriteObject& object, const SpriteLayer& layer) {
  // Grid points per side. A plain layer uses the first two entries of the arrays, a nine-slice
  // layer all four.
  const int n = layer.nineSlice == 0 ? 2 : 4;
  float columns[4], rows[4];
  // The order of operations matters, as the result is compared bit for bit. Width 70 with anchor 0
  // gives -0.0 here, and the far edge is this value plus the width rather than a product of its
  // own, which could round differently.
  columns[0] = -object.width * object.anchorX;
  columns[n - 1] = columns[0] + object.width;
  rows[0] = -object.height * object.anchorY;
  rows[n - 1] = rows[0] + object.height;
  if (n == 4) {
    columns[1] = columns[0] + static_cast<float>(layer.marginLeft);
    columns[2] = columns[3] - static_cast<float>(layer.marginRight);
    rows[1] = rows[0] + static_cast<float>(layer.marginTop);
    rows[2] = rows[3] - static_cast<float>(layer.marginBottom);
  }
  Vec3 grid[4][4];
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      grid[r][c] = Vec3{columns[c], rows[r], 0.0f};
      ProjectPoint(grid[r][c], object.matrix, object.position, FocalLength);
    }
  }
  // The outer corners at top left, top right and bottom left. They decide the facing for the whole
  // layer, so its cells cannot disagree.
  const Vec3 &a = grid[0][0], &b = grid[0][n - 1], &d = grid[n - 1][0];
  // Zero area counts as front; a NaN makes the comparison false and so gives the mirrored order.
  const bool front = (b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x) >= 0.0f;
  std::vector<RecordedQuad> cells;
  for (int r = 0; r + 1 < n; ++r) {
    for (int c = 0; c + 1 < n; ++c) {
      const Vec3* strip[4] = {&grid[r][c], &grid[r][c + 1], &grid[r + 1][c], &grid[r + 1][c + 1]};
      if (!front) {
        std::swap(strip[0], strip[2]);
        std::swap(strip[1], strip[3]);
      }
      // Only x, y and rhw are filled in below; everything else stays zero, so callers must not
      // compare texture points or colours with this result.
      RecordedQuad cell{};
      for (int i = 0; i < 4; ++i) {
        cell.vertices[i].x = strip[i]->x - 0.5f;
        cell.vertices[i].y = strip[i]->y - 0.5f;
        cell.vertices[i].rhw = 1.0f / strip[i]->z;
      }
      cells.push_back(cell);
    }
  }
  return cells;
}

// Comparing floats with == would take 0.0 and -0.0 for equal and a NaN as different from itself.
// The bit pattern tells the zeros apart and lets equal NaNs match.
std::uint32_t Bits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The sweep runs over signed zeros, a subnormal, fractions, sums that
// overflow, depths at and behind the viewer, infinities and NaN, for a plain
// and a nine-slice layer, seen straight on and through views and matrices
// that only look like the identity.
TEST_F(Drawing, StraightOnDrawsAsTheFullProjectionBitForBit) {
  const float Inf = INFINITY;
  // 3e38 is close to the largest float, about 3.4e38, so adding a width of 3e38 overflows to
  // infinity.
  const float places[] = {0.0f,  -0.0f,  1e-40f, 0.3f, -17.25f, 123.456f,
                          3e38f, -3e38f, Inf,    -Inf, NAN};
  // -1000 puts the object at distance 0, where the projection divides by zero, and -3000 puts it
  // at -2000, behind the viewer.
  const float depths[] = {0.0f, -0.0f, 0.7f, 500.0f, -1000.0f, -3000.0f, 3.4e38f, Inf, NAN};
  const struct {
    float anchorX, anchorY, width, height;
  } shapes[] = {{0, 0, 70, 70},          {0.5f, 0.5f, 70, 70}, {-0.0f, 0, 0, -0.0f},
                {1, 0.25f, -70, 33.3f},  {0, 0, 3e38f, 3e38f}, {0, NAN, Inf, 70},
                {0.5f, 0, -0.0f, 1e-40f}};
  // A matrix with -0.0 entries compares equal to the identity although its bits differ, and a turn
  // of 0.001 degrees is nearly but not quite straight on. Either could wrongly take a shortened
  // path.
  const struct {
    const char* name;
    Matrix3 matrix;
    float a;  // view rotation about z, degrees
  } views[] = {
      {"straight", {{1, 0, 0, 0, 1, 0, 0, 0, 1}}, 0.0f},
      {"matrix with -0", {{1, -0.0f, -0.0f, -0.0f, 1, -0.0f, -0.0f, -0.0f, 1}}, 0.0f},
      {"view turned a little", {{1, 0, 0, 0, 1, 0, 0, 0, 1}}, 0.001f},
  };
  SpriteObject* object = Square();
  SpriteLayer& layer = object->layers.items.front();
  for (const auto& view : views) {
    object->matrix = view.matrix;
    SetViewRotation(view.a, 0, 0);
    // sliced is both the switch and the factor for the margins, so a plain layer has margins of 0.
    // The bottom margin of -2 puts the lower inner row below the bottom edge.
    for (int sliced = 0; sliced < 2; ++sliced) {
      layer.nineSlice = sliced;
      layer.marginTop = layer.marginLeft = 3 * sliced;
      layer.marginRight = 5 * sliced;
      layer.marginBottom = -2 * sliced;
      for (const auto& shape : shapes) {
        object->anchorX = shape.anchorX;
        object->anchorY = shape.anchorY;
        object->width = shape.width;
        object->height = shape.height;
        for (float z : depths) {
          // Draw takes x and y but leaves z alone, so the depth is set on the object and holds for
          // all 121 places.
          object->position.z = z;
          for (float x : places) {
            for (float y : places) {
              const auto drawn = Draw(0, x, y);
              // Has to come after Draw, which stores x and y in the object; before it, the
              // reference would be computed at the previous place.
              const auto expected = ReferenceCells(*object, layer);
              // A fatal check, because the loop below indexes expected by the cells drawn.
              ASSERT_EQ(drawn.size(), expected.size());
              for (std::size_t cell = 0; cell < drawn.size(); ++cell) {
                for (int i = 0; i < 4; ++i) {
                  const QuadVertex& got = drawn[cell].vertices[i];
                  const QuadVertex& want = expected[cell].vertices[i];
                  // Fatal as well: the sweep makes 3 * 2 * 7 * 9 * 121 = 45738 draws, and one
                  // fault would otherwise be reported over and over.
                  ASSERT_TRUE(Bits(got.x) == Bits(want.x) && Bits(got.y) == Bits(want.y) &&
                              Bits(got.rhw) == Bits(want.rhw))
                      << view.name << ", sliced " << sliced << ", shape " << shape.width << "x"
                      << shape.height << ", at " << x << "," << y << "," << z << ": cell " << cell
                      << " vertex " << i << " is " << got.x << "," << got.y << "," << got.rhw
                      << ", not " << want.x << "," << want.y << "," << want.rhw;
                }
              }
            }
          }
        }
      }
    }
  }
  SetViewRotation(0, 0, 0);
}

// Without a layer even the stored position is left alone: x stays 3 and y stays 4, although the
// call passes 10 and 20.
TEST_F(Drawing, ObjectWithoutLayersDrawsNothingAndKeepsItsPosition) {
  SpriteObject* object = CreateSpriteObject(0, -1, -1);
  object->position = Vec3{3.0f, 4.0f, 5.0f};
  EXPECT_TRUE(Draw(0, 10.0f, 20.0f).empty());
  EXPECT_EQ(object->position.x, 3.0f);
  EXPECT_EQ(object->position.y, 4.0f);
}

// Square sets no blend pair, so object 1 draws with whichever pair was set last. That makes it the
// probe here: its quads show the pair left behind by the draws of object 0.
TEST_F(Drawing, BlendPairOfALayerStaysInForce) {
  SpriteObject* additive = Square(0);
  Square(1);
  // Returns an empty vector when nothing was drawn, so a missing quad fails the comparison instead
  // of being indexed.
  auto pair = [](const std::vector<RecordedQuad>& quads) {
    EXPECT_EQ(quads.size(), 1u);
    return quads.empty() ? std::vector<int>{}
                         : std::vector<int>{quads[0].blendSrc, quads[0].blendDst};
  };
  EXPECT_EQ(pair(Draw(1, 0, 0)), (std::vector<int>{BlendSrcAlpha, BlendInvSrcAlpha}));
  additive->layers.items.front().blendSrc = BlendOne;
  additive->layers.items.front().blendDst = BlendOne;
  EXPECT_EQ(pair(Draw(0, 0, 0)), (std::vector<int>{BlendOne, BlendOne}));
  // Another object, and again in the next frame.
  EXPECT_EQ(pair(Draw(1, 0, 0)), (std::vector<int>{BlendOne, BlendOne}));
  EXPECT_EQ(pair(Draw(1, 0, 0)), (std::vector<int>{BlendOne, BlendOne}));
  // Until another layer sets a pair.
  additive->layers.items.front().blendSrc = BlendSrcAlpha;
  additive->layers.items.front().blendDst = BlendInvSrcAlpha;
  // Writing the pair into the layer changes nothing by itself; drawing that layer puts it in
  // force.
  Draw(0, 0, 0);
  EXPECT_EQ(pair(Draw(1, 0, 0)), (std::vector<int>{BlendSrcAlpha, BlendInvSrcAlpha}));
}

TEST_F(Drawing, AlphaIsTheLowByteOfTheCallsArgument) {
  SpriteObject* object = Square();
  // Nine cells per draw, so the alpha is checked to reach every cell and not just the first.
  object->layers.items.front().nineSlice = 1;
  // Each row is the argument and the alpha expected: 256 is 0x100 and leaves 0, -1 has all bits
  // set and leaves 255, 0x1234 leaves 0x34.
  const std::int32_t cases[][2] = {{0, 0},   {0x80, 0x80}, {255, 255},
                                   {256, 0}, {-1, 255},    {0x1234, 0x34}};
  for (const auto& c : cases) {
    const auto quads = Draw(0, 10.0f, 20.0f, c[0]);
    ASSERT_EQ(quads.size(), 9u) << c[0];  // also alpha 0 issues every draw
    for (const RecordedQuad& quad : quads) {
      for (const QuadVertex& vertex : quad.vertices) {
        ASSERT_EQ(vertex.colour, (static_cast<std::uint32_t>(c[1]) << 24) | 0xFFFFFFu) << c[0];
      }
    }
  }
  // The record keeps alpha 0: each draw brings its own.
  EXPECT_EQ(object->layers.items.front().quadPtr->vertices[0].colour, 0x00FFFFFFu);
}

TEST_F(Drawing, LayerColourTintsThroughItsLow24BitsOnly) {
  SpriteObject* object = Square();
  SpriteLayer& layer = object->layers.items.front();
  // All four share the low 24 bits 0x0000FF and differ above them: nothing, a set top byte, bits
  // past 32, and a negative value.
  const std::int64_t colours[] = {0x000000FF, 0xFF0000FF, 0x12AB0000FF, -0x1000000 | 0xFF};
  for (std::int64_t colour : colours) {
    layer.color = colour;
    const auto quads = Draw(0, 10.0f, 20.0f, 0x40);
    ASSERT_EQ(quads.size(), 1u);
    for (const QuadVertex& vertex : quads[0].vertices) {
      // The layer keeps red in its lowest byte and the vertex keeps it in bits 16 to 23, so
      // 0x0000FF turns into 0xFF0000, with the call's alpha 0x40 on top.
      EXPECT_EQ(vertex.colour, 0x40FF0000u) << std::hex << colour;
    }
  }
}

// The quads a run of calls hands on.
std::vector<RecordedQuad> Recorded(const std::function<void()>& calls) {
  // Clearing first keeps quads of earlier calls out of the result. The batch is ended before the
  // count is read, and the quads are copied out, so a later call cannot change a result already
  // returned.
  ClearRecordedQuads();
  BeginQuadBatch();
  calls();
  EndQuadBatch();
  std::vector<RecordedQuad> quads;
  for (std::size_t i = 0; i < RecordedQuadCount(); ++i) quads.push_back(RecordedQuadAt(i));
  return quads;
}

// Two layers, the second a nine-slice one, as the twins below need them.
SpriteObject* Twin(ObjectId id) {
  // Layer 0 is plain and gives one quad, layer 1 is sliced and gives nine: ten per draw, which is
  // where the 20 quads expected of two draws come from.
  SpriteObject* object = CreateSpriteObject(id, -1, -1);
  AddSpriteLayer(object, MakeSprite(70, 70));
  SpriteLayer* sliced = AddSpriteLayer(object, MakeSprite(40, 30));
  sliced->nineSlice = 1;
  sliced->marginLeft = sliced->marginTop = 4;
  sliced->marginRight = 6;
  sliced->marginBottom = 5;
  return object;
}

// The twins have sprites of their own with different ids, so their quads are matched by the place
// of the sprite's layer in the list. A sprite of no layer gives -1.
int LayerIndexOf(SpriteObject& object, int sprite) {
  int index = 0;
  for (const SpriteLayer& layer : object.layers.items) {
    if (layer.sprite == sprite) return index;
    ++index;
  }
  return -1;
}

// Iterators into two different lists cannot be compared, so the cursor is turned into its distance
// from the start of its own list.
int CursorIndex(SpriteObject& object) {
  return static_cast<int>(std::distance(object.layers.items.begin(), object.layers.cursor));
}

// The calls on an object already resolved against the same calls by id on a
// twin, and ClipAndDrawSpriteObject against SetLayerClip then
// DrawSpriteObject: the same state left, the same quads handed on, bit for
// bit; and what the setters leave is what their contract says.
TEST_F(Drawing, CallsOnAResolvedObjectDoWhatTheirFormsByIdDo) {
  struct Case {
    const char* name;
    float width, height;  // the object's size; height -1: the width
    float clip[4];        // x -1: the whole sprite
    int layer;            // the layer the setters address
    std::int64_t colour;
    float x, y;
  };
  const Case cases[] = {
      {"front, whole sprite", 70, 70, {-1, 0, 0, 0}, 0, 0x00123456, 12, 7},
      {"front, halves to even", 70, -1, {2.5f, 3.5f, 20.5f, 11.5f}, 0, 0x7F00FF00, 12.5f, 7.25f},
      {"mirrored", -70, 70, {4, 5, 30, 20}, 0, 0xFF0000, 300, 40},
      {"upside down", 70, -70, {4.4f, 5.6f, 30, 20}, 0, 0x10203040, 100, 150},
      {"signed zeros", -0.0f, 0.0f, {-0.0f, 0.0f, -0.0f, 0.5f}, 0, 0, -0.0f, -0.0f},
      {"the nine-slice layer", 90, 60, {1.5f, 2.5f, 38, 28}, 1, 0x00ABCDEF, 50, 60},
      {"no such layer", 70, 70, {3, 3, 10, 10}, 5, 0x123, 20, 20},
      {"clip past int32", 70, 70, {3e9f, -3e9f, 2147483648.0f, 1}, 0, 0x1, 20, 20},
  };
  // Both twins are rebuilt for each case, so sizes, clips and colours of one case do not carry
  // over to the next.
  for (const Case& c : cases) {
    ResetSprites();
    SetViewRotation(0, 0, 0);
    SpriteObject* fast = Twin(1);
    SpriteObject* slow = Twin(2);
    const float* k = c.clip;
    const auto fastQuads = Recorded([&] {
      SetSpriteObjectSizeOf(fast, c.width, c.height);
      SetLayerColorOf(fast, c.colour, c.layer);
      SetLayerClipOf(fast, k[0], k[1], k[2], k[3], c.layer);
      // Clips layer 0 whatever layer the setters address, so the calls by id need a second
      // SetLayerClip with layer 0 to match it.
      ClipAndDrawSpriteObject(fast, k[0], k[1], k[2], k[3], c.x, c.y, 200);
      // Draws again without clipping, which shows that the clip set by the call before stays in
      // the layer.
      DrawSpriteObjectOf(fast, c.x + 1, c.y, 128);
    });
    const auto slowQuads = Recorded([&] {
      SetSpriteObjectSize(2, c.width, c.height);
      SetLayerColor(2, c.colour, c.layer);
      SetLayerClip(2, k[0], k[1], k[2], k[3], c.layer);
      SetLayerClip(2, k[0], k[1], k[2], k[3], 0);
      DrawSpriteObject(2, c.x, c.y, 200);
      DrawSpriteObject(2, c.x + 1, c.y, 128);
    });
    ASSERT_EQ(fastQuads.size(), slowQuads.size()) << c.name;
    ASSERT_EQ(fastQuads.size(), 20u) << c.name << ": both layers drawn twice";
    for (std::size_t q = 0; q < fastQuads.size(); ++q) {
      const RecordedQuad &a = fastQuads[q], &b = slowQuads[q];
      // Compares the vertices as raw bytes, texture points and colours included, so a zero of the
      // other sign counts as a difference.
      EXPECT_EQ(std::memcmp(a.vertices, b.vertices, sizeof a.vertices), 0)
          << c.name << ", quad " << q;
      EXPECT_EQ(LayerIndexOf(*fast, a.sprite), LayerIndexOf(*slow, b.sprite)) << c.name;
      EXPECT_EQ(a.blendSrc, b.blendSrc) << c.name;
      EXPECT_EQ(a.blendDst, b.blendDst) << c.name;
    }
    EXPECT_EQ(CursorIndex(*fast), CursorIndex(*slow)) << c.name;
    EXPECT_EQ(std::memcmp(&fast->position, &slow->position, sizeof(Vec3)), 0) << c.name;
    EXPECT_EQ(Bits(fast->width), Bits(c.width)) << c.name;
    // A height of -1 must have been stored as the width: the case of 70 and -1 leaves 70 x 70.
    EXPECT_EQ(Bits(fast->height), Bits(c.height == -1.0f ? c.width : c.height)) << c.name;
    int index = 0;
    for (auto a = fast->layers.items.begin(), b = slow->layers.items.begin();
         a != fast->layers.items.end(); ++a, ++b, ++index) {
      const std::int32_t want[4] = {a->clipX, a->clipY, a->clipW, a->clipH};
      const std::int32_t got[4] = {b->clipX, b->clipY, b->clipW, b->clipH};
      EXPECT_EQ(std::memcmp(want, got, sizeof want), 0) << c.name << ", layer " << index;
      EXPECT_EQ(a->color, b->color) << c.name << ", layer " << index;
      // Only the addressed layer and layer 0 were clipped. In the case of layer 5, which does not
      // exist, the setters change nothing, but ClipAndDrawSpriteObject still clips layer 0.
      if (index != c.layer && index != 0) continue;
      if (k[0] == -1.0f) {
        EXPECT_EQ(a->clipW, a->spriteWidth) << c.name;
        EXPECT_EQ(a->clipH, a->spriteHeight) << c.name;
      } else {
        // Ties go to the even integer, so 2.5 is stored as 2 and 20.5 as 20. A value past the
        // int32 range is pinned: 3e9 becomes INT32_MAX.
        EXPECT_EQ(a->clipX, RoundHalfEven(k[0])) << c.name;
        EXPECT_EQ(a->clipW, RoundHalfEven(k[2])) << c.name;
      }
      if (index == c.layer) {
        // When bits 24 to 31 are all 0 the setter fills them, so 0x00123456 is stored as
        // 0xFF123456; 0x7F00FF00 has some of them set and is stored unchanged.
        EXPECT_EQ(a->color, (c.colour & 0xFF000000LL) == 0 ? c.colour | 0xFF000000LL : c.colour)
            << c.name;
      }
    }
  }
  // Null: nothing done, nothing drawn.
  const auto none = Recorded([] {
    // These calls run inside Recorded so that, besides returning 0, they are also shown to hand on
    // no quads.
    EXPECT_EQ(SetSpriteObjectSizeOf(nullptr, 1, 1), 0);
    EXPECT_EQ(SetLayerColorOf(nullptr, 1, 0), 0);
    EXPECT_EQ(SetLayerClipOf(nullptr, 0, 0, 1, 1, 0), 0);
    EXPECT_EQ(ClipAndDrawSpriteObject(nullptr, 0, 0, 1, 1, 0, 0, 255), 0);
    EXPECT_EQ(DrawSpriteObjectOf(nullptr, 0, 0, 255), 0);
  });
  EXPECT_TRUE(none.empty());
}

TEST_F(Drawing, AllocatesNothing) {
  SpriteObject* object = Square(0);
  SpriteObject* sliced = Square(1);
  sliced->layers.items.front().nineSlice = 1;
  sliced->layers.items.front().marginLeft = 5;
  object->matrix.m[0] = -1.0f;
  // Recording keeps the quads for later reading, which is work of its own, so it is off while
  // allocations are counted.
  SetQuadRecording(false);
  // The first frame may size the platform's batch; the draws after it may not allocate.
  BeginQuadBatch();
  ClearScreen(0);
  DrawSpriteObject(0, 100.0f, 20.0f, 255);
  DrawSpriteObject(1, 100.0f, 20.0f, 255);
  EndQuadBatch();
  PresentFrame();
  BeginQuadBatch();
  ClearScreen(0);
  // Read after the batch is begun and the screen cleared, and again before the batch ends, so the
  // difference covers the three draws alone.
  const std::uint64_t before = AllocationCount();
  DrawSpriteObject(0, 100.0f, 20.0f, 255);
  DrawSpriteObject(1, 100.0f, 20.0f, 128);
  // No object 1000 was created: a draw that finds nothing must not allocate either.
  DrawSpriteObject(1000, 100.0f, 20.0f, 128);
  const std::uint64_t after = AllocationCount();
  EndQuadBatch();
  // Back on, since the other tests here read their results from the record.
  SetQuadRecording(true);
  EXPECT_EQ(after - before, 0u);
}

}  // namespace
