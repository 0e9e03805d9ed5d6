// Drawing a sprite object: every layer as one quad or as nine, every corner
// through the projection, in the vertex order the facing test picks.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "sprites/sprites.h"
#include "sprites/state.h"

namespace {

// Source rectangle of one quad in sprite pixels. `bottom` is kept apart from
// top + height because the nine-slice edges are computed once and shared by
// neighbouring cells; recomputing them could round differently.
struct SourceRect {
  float x, top, width, height, bottom;
};

// Front order: corners run TL, TR, BR, BL and the texture is taken top down.
// Mirrored order: BL, BR, TR, TL with the texture bottom up, so that the
// strip still runs clockwise on screen and survives the culling while every
// corner keeps its own texel.
// `clipHeld`: the quad holds the front order's texture rectangle already.
// Inlined into both layer kinds: as a call, its corners and rectangle went
// through memory for every quad.
[[gnu::always_inline]] inline void ShowQuad(const SpriteLayer& layer, bool front, bool clipHeld,
                                            const SourceRect& source, const Vec3& tl,
                                            const Vec3& tr, const Vec3& br, const Vec3& bl,
                                            std::int32_t alpha) {
  if (front) {
    if (!clipHeld) SetQuadClip(layer.quadPtr, source.x, source.top, source.width, source.height);
    TransformQuad(layer.quad, tl.x, tl.y, tl.z, tr.x, tr.y, tr.z, br.x, br.y, br.z, bl.x, bl.y,
                  bl.z);
  } else {
    SetQuadClip(layer.quadPtr, source.x, source.bottom, source.width, -source.height);
    TransformQuad(layer.quad, bl.x, bl.y, bl.z, br.x, br.y, br.z, tr.x, tr.y, tr.z, tl.x, tl.y,
                  tl.z);
  }
  DisplayQuad(layer.quad, 0, 0, alpha);
}

// s >= 0 keeps the front order; a negative or NaN s means the projection
// mirrored the layer.
bool FacesFront(const Vec3& a, const Vec3& b, const Vec3& d) {
  const float s = (b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x);
  return s >= 0.0f;
}

// Bit for bit: a -0 off the diagonal could turn the sign of a zero sum.
bool IsIdentity(const Matrix3& matrix) {
  static constexpr Matrix3 Identity{{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f}};
  return std::memcmp(matrix.m, Identity.m, sizeof Identity.m) == 0;
}

// Projects the grid of corners (columns[c], rows[r], 0) into grid[r][c], n
// columns by n rows. Seen straight on (the object's matrix exactly the
// identity, the view rotation the identity up to the signs of its zeros),
// every product with an off-diagonal entry is a signed zero, and
// ProjectPoint's sums come out as (x + 0) + position.x, (y + 0) + position.y
// and position.z + 0, bit for bit: none of these is -0, so the rotation's
// zeros add nothing either. So each column and each row is projected once.
// That holds while the three sums are finite; past that a 0 times infinity
// in the full products gives NaN, and the grid takes ProjectPoint corner by
// corner.
void ProjectGrid(const SpriteObject& object, bool straight, const float* columns, const float* rows,
                 int n, Vec3 (*grid)[4]) {
  if (straight) {
    const float depthSum = object.position.z + 0.0f;
    const float depth = depthSum + FocalLength;
    float xs[4], ys[4];
    bool finite = std::isfinite(depthSum);
    for (int i = 0; i < n; ++i) {
      const float qx = (columns[i] + 0.0f) + object.position.x;
      const float qy = (rows[i] + 0.0f) + object.position.y;
      finite = finite && std::isfinite(qx) && std::isfinite(qy);
      xs[i] = (qx * FocalLength) / depth;
      ys[i] = (qy * FocalLength) / depth;
    }
    if (finite) {
      for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) grid[r][c] = Vec3{xs[c], ys[r], depth};
      }
      return;
    }
  }
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      grid[r][c] = Vec3{columns[c], rows[r], 0.0f};
      ProjectPoint(grid[r][c], object.matrix, object.position, FocalLength);
    }
  }
}

void DrawPlainLayer(const SpriteObject& object, bool straight, const SpriteLayer& layer,
                    bool clipHeld, std::int32_t alpha) {
  const float x0 = -object.width * object.anchorX;
  const float y0 = -object.height * object.anchorY;
  const float columns[2] = {x0, x0 + object.width};
  const float rows[2] = {y0, y0 + object.height};
  Vec3 grid[2][4];
  ProjectGrid(object, straight, columns, rows, 2, grid);
  const Vec3& tl = grid[0][0];
  const Vec3& tr = grid[0][1];
  const Vec3& br = grid[1][1];
  const Vec3& bl = grid[1][0];

  if (layer.blendSrc != -1) SetQuadBlending(layer.blendSrc, layer.blendDst);
  SetQuadColor(layer.quadPtr, static_cast<std::int32_t>(layer.color & 0xFFFFFF));

  const float clipX = static_cast<float>(layer.clipX);
  const float clipY = static_cast<float>(layer.clipY);
  const float clipW = static_cast<float>(layer.clipW);
  const float clipH = static_cast<float>(layer.clipH);
  const SourceRect source{clipX, clipY, clipW, clipH, clipY + clipH};
  ShowQuad(layer, FacesFront(tl, tr, bl), clipHeld, source, tl, tr, br, bl, alpha);
}

void DrawNineSliceLayer(const SpriteObject& object, bool straight, const SpriteLayer& layer,
                        std::int32_t alpha) {
  const float marginTop = static_cast<float>(layer.marginTop);
  const float marginRight = static_cast<float>(layer.marginRight);
  const float marginBottom = static_cast<float>(layer.marginBottom);
  const float marginLeft = static_cast<float>(layer.marginLeft);

  // Screen edges: the outer ones span the object, the inner ones sit a
  // margin inside them.
  float columns[4], rows[4];
  columns[0] = -object.width * object.anchorX;
  columns[3] = columns[0] + object.width;
  columns[1] = columns[0] + marginLeft;
  columns[2] = columns[3] - marginRight;
  rows[0] = -object.height * object.anchorY;
  rows[3] = rows[0] + object.height;
  rows[1] = rows[0] + marginTop;
  rows[2] = rows[3] - marginBottom;

  // Texture edges: the same margins cut the source rectangle.
  const float clipX = static_cast<float>(layer.clipX);
  const float clipY = static_cast<float>(layer.clipY);
  const float clipW = static_cast<float>(layer.clipW);
  const float clipH = static_cast<float>(layer.clipH);
  const float u[4] = {clipX, clipX + marginLeft, clipX + clipW - marginRight, clipX + clipW};
  const float v[4] = {clipY, clipY + marginTop, clipY + clipH - marginBottom, clipY + clipH};

  Vec3 grid[4][4];
  ProjectGrid(object, straight, columns, rows, 4, grid);

  if (layer.blendSrc != -1) SetQuadBlending(layer.blendSrc, layer.blendDst);
  SetQuadColor(layer.quadPtr, static_cast<std::int32_t>(layer.color & 0xFFFFFF));

  // One test for the whole layer: the cells are parts of one rectangle and
  // share its orientation, also cells of zero or negative extent.
  const bool front = FacesFront(grid[0][0], grid[0][3], grid[3][0]);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      const SourceRect source{u[c], v[r], u[c + 1] - u[c], v[r + 1] - v[r], v[r + 1]};
      ShowQuad(layer, front, false, source, grid[r][c], grid[r][c + 1], grid[r + 1][c + 1],
               grid[r + 1][c], alpha);
    }
  }
}

constexpr const char* UnsetViewRotationReason =
    "drawn before any SetViewRotation: the view rotation is all zero, so every corner "
    "projects to (0, 0), the quads to (-0.5, -0.5); call SetViewRotation(0, 0, 0) at start-up";

// Every layer of the object; `clipped`, if not null, is a layer whose quad
// holds its own clip as the front order writes it.
void DrawLayers(SpriteObject& object, float x, float y, std::int32_t alpha,
                const SpriteLayer* clipped) {
  CursorList<SpriteLayer>& layers = object.layers;
  SpriteState& state = TheSpriteState();
  // The unset rotation is all zero, which callers may rely on; the draw goes
  // on as ever and leaves the reason its corners collapse.
  if (!state.viewSet) state.error = UnsetViewRotationReason;
  const bool straight = IsIdentity(object.matrix) && state.viewStraight;
  for (SpriteLayer* layer = CursorFirst(layers); layer != nullptr; layer = CursorNext(layers)) {
    object.position.x = x;
    object.position.y = y;
    // A layer whose image never decoded has nothing to write into.
    if (layer->quad == 0 || layer->quadPtr == nullptr) continue;
    if (layer->nineSlice == 0) {
      DrawPlainLayer(object, straight, *layer, layer == clipped, alpha);
    } else {
      DrawNineSliceLayer(object, straight, *layer, alpha);
    }
  }
  // The walk ends on the last layer, not past it, so that a layer added after
  // a draw still goes to the end of the list.
  if (!layers.items.empty()) layers.cursor = std::prev(layers.items.end());
}

}  // namespace

int DrawSpriteObject(ObjectId id, float x, float y, std::int32_t alpha) {
  return DrawSpriteObjectOf(ResolveSpriteObject(id), x, y, alpha);
}

int DrawSpriteObjectOf(SpriteObject* object, float x, float y, std::int32_t alpha) {
  if (object != nullptr) DrawLayers(*object, x, y, alpha, nullptr);
  return 0;
}

int ClipAndDrawSpriteObject(SpriteObject* object, float clipX, float clipY, float clipW,
                            float clipH, float x, float y, std::int32_t alpha) {
  if (object == nullptr) return 0;
  SetLayerClipOf(object, clipX, clipY, clipW, clipH, 0);
  // Layer 0 is drawn first, and nothing before its texture rectangle writes
  // into its quad: the rectangle written just now is still there.
  DrawLayers(*object, x, y, alpha,
             object->layers.items.empty() ? nullptr : &object->layers.items.front());
  return 0;
}
