// Textured quads: their records, the blend pair, and DisplayQuad, which only
// copies a quad's vertices into the frame's record (frame_record.cpp); the
// device sees the record in draw order, one draw call per run of quads
// sharing a texture and a blend pair.
#include <exception>

#include "platform/internal.h"

using namespace platform_internal;

namespace {

bool ValidBlendCode(int code) {
  return code >= BlendZero && code <= BlendSrcAlphaSat;
}

// The texture the quad will sample, uploaded now if it is missing or stale.
// Every upload gets a new generation, which is how a frame tells that a
// texture it shows has other contents than on screen.
std::uint32_t PrepareTexture(Sprite& sprite) {
  std::uint64_t& lastGeneration = PlatformRecord().sprites.lastGeneration;
  const Services& s = ServicesRecord();
  if (!s.screen) {
    if (sprite.textureStale || sprite.generation == 0) sprite.generation = ++lastGeneration;
    sprite.textureStale = false;
    return 0;
  }
  if (sprite.texture == 0 || sprite.textureStale) {
    // A re-upload replaces what quads already in the batch were meant to show.
    if (sprite.texture != 0) FlushStepsShowing(sprite.texture);
    sprite.texture =
        s.backend->uploadTexture(sprite.texture, sprite.width, sprite.height, sprite.pixels.data());
    sprite.textureStale = false;
    sprite.generation = ++lastGeneration;
  }
  return sprite.texture;
}

// Blend pairs under which a source alpha of 0 leaves the destination as it
// is, exactly: the source factor is 0 (zero, source alpha, or saturated
// source alpha, min(0, 1 - destination alpha)) and the destination factor
// is 1 (one, or one minus source alpha).
// Room in the record for one more quad and its step, taken now if need be.
bool RoomForQuad(FrameRecord& frame) {
  try {
    if (frame.vertices.capacity() - frame.vertices.size() < 4) {
      frame.vertices.reserve(frame.vertices.size() * 2 + 4);
    }
    if (frame.steps.capacity() == frame.steps.size()) {
      frame.steps.reserve(frame.steps.size() * 2 + 1);
    }
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

bool ZeroAlphaLeavesScreen(const BlendPair& blend) {
  const bool sourceZero =
      blend.src == BlendZero || blend.src == BlendSrcAlpha || blend.src == BlendSrcAlphaSat;
  const bool destinationKept = blend.dst == BlendOne || blend.dst == BlendInvSrcAlpha;
  return sourceZero && destinationKept;
}

}  // namespace

namespace platform_internal {

void ResetBlending() {
  BlendPair& blend = PlatformRecord().quads.blend;
  blend = BlendPair{};
}

}  // namespace platform_internal

int CreateQuad(int id, int sprite) {
  auto& quads = PlatformRecord().quads.items;
  int& nextQuadId = PlatformRecord().quads.nextId;
  if (!ServicesRecord().quads) {
    SetError("the quad service is not running");
    return 0;
  }
  const Sprite* s = FindSprite(sprite);
  if (s == nullptr) {
    SetError("sprite %d does not exist", sprite);
    return 0;
  }
  if (!(s->flags & SpriteFlagTexture)) {
    SetError("sprite %d was made without the texture flag", sprite);
    return 0;
  }
  if (id == AnyId) {
    while (nextQuadId <= 0 || quads.count(nextQuadId) != 0) {
      nextQuadId = nextQuadId <= 0 ? 1 : nextQuadId + 1;
    }
    id = nextQuadId++;
  } else if (id <= 0) {
    SetError("quad id %d is not valid", id);
    return 0;
  } else {
    FreeQuad(id);
  }
  TexturedQuad* record = nullptr;
  try {
    record = &quads[id];
  } catch (const std::exception&) {
    SetError("out of memory for quad %d", id);
    return 0;
  }
  TexturedQuad& q = *record;
  q.sprite = sprite;
  constexpr float corners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
  for (int i = 0; i < 4; ++i) {
    q.vertices[i] = QuadVertex{0.0f, 0.0f, 0.0f, 1.0f, 0x00FFFFFFu, corners[i][0], corners[i][1]};
  }
  q.displayWidth = q.textureWidth = s->width;
  q.displayHeight = q.textureHeight = s->height;
  q.transformed = 0;
  return id;
}

TexturedQuad* QuadRecord(int quad) {
  Quads& quads = PlatformRecord().quads;
  LastFound<TexturedQuad>& last = quads.lastFound;
  if (last.record != nullptr && last.id == quad) return last.record;
  auto it = quads.items.find(quad);
  if (it == quads.items.end()) return nullptr;
  last = LastFound<TexturedQuad>{quad, &it->second};
  return last.record;
}

int FreeQuad(int quad) {
  Quads& quads = PlatformRecord().quads;
  if (quads.lastFound.id == quad) quads.lastFound = LastFound<TexturedQuad>{};
  quads.items.erase(quad);
  return 0;
}

int TransformQuad(int quad, float x1, float y1, float z1, float x2, float y2, float z2, float x3,
                  float y3, float z3, float x4, float y4, float z4) {
  TexturedQuad* q = QuadRecord(quad);
  if (q == nullptr) return 0;
  // Corners run around the quad; the strip order wants the last two swapped.
  QuadVertex* v = q->vertices;
  v[0].x = x1 - 0.5f;
  v[0].y = y1 - 0.5f;
  v[0].rhw = 1.0f / z1;
  v[1].x = x2 - 0.5f;
  v[1].y = y2 - 0.5f;
  v[1].rhw = 1.0f / z2;
  v[3].x = x3 - 0.5f;
  v[3].y = y3 - 0.5f;
  v[3].rhw = 1.0f / z3;
  v[2].x = x4 - 0.5f;
  v[2].y = y4 - 0.5f;
  v[2].rhw = 1.0f / z4;
  q->transformed = 1;
  return 0;
}

int DisplayQuad(int quad, int x, int y, int alpha) {
  Batch& batch = PlatformRecord().quads.batch;
  BlendPair& blend = PlatformRecord().quads.blend;
  const TexturedQuad* q = QuadRecord(quad);
  if (q == nullptr) return 0;
  Sprite* sprite = FindSprite(q->sprite);
  if (sprite == nullptr) return 0;  // its sprite was freed: nothing left to show

  QuadVertex v[4];
  for (int i = 0; i < 4; ++i) v[i] = q->vertices[i];
  if (!q->transformed) {
    // Laid out from the display size with the same half-pixel shift a
    // transformed quad gets, so that it covers the same pixels.
    const float w = static_cast<float>(q->displayWidth);
    const float h = static_cast<float>(q->displayHeight);
    const float xs[4] = {0.0f, w, 0.0f, w};
    const float ys[4] = {0.0f, 0.0f, h, h};
    for (int i = 0; i < 4; ++i) {
      v[i].x = xs[i] - 0.5f;
      v[i].y = ys[i] - 0.5f;
    }
  }
  const std::uint32_t alphaBits = (static_cast<std::uint32_t>(alpha) & 0xFFu) << 24;
  for (QuadVertex& vertex : v) {
    vertex.x += static_cast<float>(x);
    vertex.y += static_cast<float>(y);
    vertex.colour |= alphaBits;
  }
  ServicesRecord().backend->quadQueued(v, q->sprite, blend.src, blend.dst);
  if (((v[0].colour | v[1].colour | v[2].colour | v[3].colour) >> 24) == 0 &&
      ZeroAlphaLeavesScreen(blend)) {
    return 0;  // it would leave the screen as it is: no texture, no record, no draw
  }

  const std::uint32_t texture = PrepareTexture(*sprite);
  FrameRecord& frame = batch.frame;
  if (frame.vertices.size() >= MaxFrameQuads * 4) DrawThrough();
  // The record grows only past the room a screen takes when it opens. Out
  // of memory, what is recorded is drawn through, which leaves its room to
  // the rest of the frame; a record with no room at all drops the quad.
  if (!RoomForQuad(frame)) {
    DrawThrough();
    if (!RoomForQuad(frame)) {
      SetError("out of memory for the frame's record");
      return 0;
    }
  }
  const std::size_t index = frame.vertices.size() / 4;
  const FrameStep* last = frame.steps.empty() ? nullptr : &frame.steps.back();
  if (!batch.runOpen || last->sprite != q->sprite || last->texture != texture ||
      last->generation != sprite->generation || last->blendSrc != blend.src ||
      last->blendDst != blend.dst) {
    FrameStep step{};
    step.firstQuad = index;
    step.generation = sprite->generation;
    step.sprite = q->sprite;
    step.texture = texture;
    step.blendSrc = blend.src;
    step.blendDst = blend.dst;
    frame.steps.push_back(step);
    batch.runOpen = true;
    ++batch.drawCalls;
  }
  ++frame.steps.back().quadCount;
  frame.vertices.insert(frame.vertices.end(), v, v + 4);
  return 0;
}

int SetQuadBlending(int sourceFactor, int destinationFactor) {
  BlendPair& blend = PlatformRecord().quads.blend;
  if (!ServicesRecord().screen) return 0;
  if (!ValidBlendCode(sourceFactor) || !ValidBlendCode(destinationFactor)) {
    SetError("blend pair %d / %d is not supported", sourceFactor, destinationFactor);
    return 0;
  }
  blend.src = sourceFactor;
  blend.dst = destinationFactor;
  return 0;
}

int BeginQuadBatch() {
  Batch& batch = PlatformRecord().quads.batch;
  batch.drawCalls = 0;
  batch.runOpen = false;
  return 0;
}

// The batch's steps stay recorded until the present, which draws them only
// if the frame differs from the one on screen.
int EndQuadBatch() {
  Batch& batch = PlatformRecord().quads.batch;
  batch.runOpen = false;
  batch.lastDrawCalls = batch.drawCalls;
  batch.drawCalls = 0;
  return 0;
}

std::size_t LastBatchDrawCalls() {
  Batch& batch = PlatformRecord().quads.batch;
  return batch.lastDrawCalls;
}
