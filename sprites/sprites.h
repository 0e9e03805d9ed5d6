// Sprite objects: multi-layer drawables addressed by small ids or by address,
// the projection of their corners, their drawing as plain or nine-slice
// quads, and the two writes into a quad record the program makes itself.
//
// Each object's layers carry a cursor (platform/cursor_list.h). Where each
// call leaves it: CreateSpriteObject and LoadSpriteObject on the layer they
// add, if any; AddSpriteLayer inserts after it (at the front when it is on no
// layer) and leaves it on the new layer; SetLayerClip and SetLayerColor on the
// selected layer (on none when the index names none); DrawSpriteObject on the
// last layer (none when there are none). So a layer added after a draw is
// appended, one added after a clip or colour call goes right after the layer
// selected. SetSpriteObjectSize and FreeSpriteObject leave it alone.
//
// What a draw leaves for the next: clip, colour and size stay as last set,
// and every draw uses the values in force when it runs; position x and y hold
// the last draw's; each layer's quad keeps what its last quad drawn wrote
// (for a nine-slice layer the bottom-right cell); a layer's blend pair stays
// in force for everything drawn after it, in later frames too, until another
// layer sets one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/cursor_list.h"
#include "platform/platform.h"
#include "platform/rounding.h"

// ---------------------------------------------------------------------------
// Shared types
// ---------------------------------------------------------------------------

// "Not set" for a colour, a sound, or the time argument of HoldButtons.
inline constexpr int NoValue = -65535;

struct Vec3 {
  float x, y, z;
};

// Nine floats, row-major; row i gives component i of the transformed vector.
struct Matrix3 {
  float m[9];
};

// ---------------------------------------------------------------------------
// Textured quad records (the program's own writes)
// ---------------------------------------------------------------------------

int SetQuadClip(TexturedQuad* quad, float x, float y, float w, float h);
// Texture rectangle in sprite pixels (w, h may be negative) and the display
// size, rounded halves to even. Vertex 0 (uL, vT), 1 (uR, vT), 2 (uL, vB),
// 3 (uR, vB). A null record is left alone; returns 0.

int SetQuadColor(TexturedQuad* quad, std::int32_t rgb);
// Every vertex colour becomes the RGB-form colour in device form (red and
// blue swapped, platform.h's Colours) with alpha 0; bits 24-31 of the
// argument are ignored. A null record is left
// alone. Returns 0.

// ---------------------------------------------------------------------------
// Object ids
// ---------------------------------------------------------------------------
//
// An object id is read one of three ways:
//   -1                      DefaultObject (for CreateSpriteObject: AnyId, make
//                           an object addressed by its own address)
//   0..65535                index into ObjectTable
//   anything else           the object's own address (always above 0xFFFF)
// Resolving an id that names no object (an empty slot, an index beyond the
// table, an address that is not a live object's) gives null, and every
// operation taking such an id does nothing and returns 0. Nothing outside the
// table is read and no address is used before it has been found live.
using ObjectId = std::intptr_t;

struct SpriteLayer {
  int sprite;
  int quad;
  TexturedQuad* quadPtr;
  std::int32_t spriteWidth, spriteHeight;
  std::int32_t clipX, clipY, clipW, clipH;
  std::int32_t nineSlice;
  std::int32_t marginTop, marginRight, marginBottom, marginLeft;
  std::int64_t color;     // RGB form (platform.h, Colours); drawing uses the low 24 bits
  std::int32_t blendSrc;  // -1: leave the blend pair as it is
  std::int32_t blendDst;
};

struct SpriteObject {
  ObjectId id;
  CursorList<SpriteLayer> layers;
  float anchorX, anchorY;
  float width, height;
  Vec3 position;
  Matrix3 matrix;
};

// ---------------------------------------------------------------------------
// Registry and layers
// ---------------------------------------------------------------------------

void ResetSprites();  // the layer as at program start: CreateSpriteRegistry, view rotation unset
// The registry and the view rotation are the layer's one state record; this
// is its one reset (tests start from it).
void CreateSpriteRegistry();  // fresh registry; DefaultObject anchor 0, identity matrix
// Objects of an earlier registry are forgotten, not released: the platform
// releases every sprite and quad together when it shuts down.
SpriteObject* DefaultSpriteObject();  // the registry's DefaultObject
std::size_t ObjectTableSize();        // slots of ObjectTable (1 on a fresh registry)

SpriteObject* ResolveSpriteObject(ObjectId id);  // the object, or null when none
SpriteObject* CreateSpriteObject(ObjectId id, int width, int height);
// New object (AnyId or 0..65535), with a width x height placeholder layer when
// both are above 0; replaces (frees) an older object of the same table id.
// Null for any other id.
SpriteObject* LoadSpriteObject(ObjectId id, const std::uint8_t* image, std::size_t length);
// New object with one layer made from an image file in memory (also when the
// image does not decode: the layer then has no sprite and no quad, and
// PlatformError says why, as CreateSpriteFromImage left it). Null when no
// object could be made.
SpriteLayer* AddSpriteLayer(SpriteObject* object, int sprite);  // new layer after the cursor
// The layer owns the sprite and a quad made from it (none for sprite 0, no
// sprite: PlatformError then keeps the reason the sprite is missing); size
// taken from the first layer. Null when object is no live object or no record could be added; a
// freed or made-up address is found to be none before anything is written
// through it, and the sprite then stays the caller's.
int FreeSpriteObject(ObjectId id);  // releases the object, its sprites and quads; 0
// DefaultObject is never freed.

int SetLayerClip(ObjectId id, float x, float y, float w, float h, int layer);
// x == -1.0: the whole sprite. Else rounded halves to even. Also written into
// the layer's quad when it has one. The cursor moves to the layer; an index
// out of range changes nothing and leaves the cursor on no layer. Returns 0.
int SetLayerColor(ObjectId id, std::int64_t colour, int layer);
// An alpha byte of 0 becomes 255; the upper 32 bits are kept. Layer and
// cursor as for SetLayerClip. Returns 0.
int SetSpriteObjectSize(ObjectId id, float width, float height);
// height == -1.0: same as width. Returns 0.

// The setters on an object already resolved, for a caller that makes several
// calls on one object in a row and resolves its id once (DrawSpriteObjectOf
// below likewise): each does what the call by id does for an id that
// resolves to that object, and nothing for null. Unlike AddSpriteLayer they
// take the address as given: it must be null or an object resolved since it
// was last freed. Return 0.
int SetLayerClipOf(SpriteObject* object, float x, float y, float w, float h, int layer);
int SetLayerColorOf(SpriteObject* object, std::int64_t colour, int layer);
int SetSpriteObjectSizeOf(SpriteObject* object, float width, float height);

// ---------------------------------------------------------------------------
// View rotation and projection
// ---------------------------------------------------------------------------

inline constexpr float FocalLength = 1000.0f;

const Matrix3& ViewRotation();  // the program-wide rotation (all 0 before the first set)
int SetViewRotation(float a, float b, float c);  // degrees: z by a, then y by b, then x by c; 0
// Before the first call every corner drawn projects to (0, 0): each draw then
// leaves SpritesError() naming SetViewRotation as the missing call. A call
// empties SpritesError().

const char* SpritesError();
// Why the layer's last draws went wrong although they returned 0, "" when
// nothing did: so far only a draw before any SetViewRotation. Emptied by
// SetViewRotation and ResetSprites.
int ProjectPoint(Vec3& point, const Matrix3& matrix, const Vec3& position, float focalLength);
// Object matrix, translation, ViewRotation, perspective divide; the point is
// overwritten with (screen x, screen y, depth). Returns 0.

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

int DrawSpriteObject(ObjectId id, float x, float y, std::int32_t alpha);
// Every layer at (x, y) with opacity alpha & 0xFF, plain or nine-slice, in the
// vertex order the facing test chooses. Layers without a quad are skipped.
// Leaves the layer cursor on the last layer and the object's state as the
// header's opening says. Allocates nothing. Returns 0.
int DrawSpriteObjectOf(SpriteObject* object, float x, float y, std::int32_t alpha);
// The same on an object already resolved (null or live, as for the setters
// above); null draws nothing. Returns 0.
int ClipAndDrawSpriteObject(SpriteObject* object, float clipX, float clipY, float clipW,
                            float clipH, float x, float y, std::int32_t alpha);
// SetLayerClipOf(object, clip, layer 0), then DrawSpriteObjectOf(object, x, y,
// alpha): the same state, cursor and quads, with layer 0's texture rectangle
// computed once instead of by each. Null does nothing. Returns 0.
