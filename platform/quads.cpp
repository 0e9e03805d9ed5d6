// Textured quads: their records, the frame's batch and the recorder.
//
// DisplayQuad only copies vertices into the batch; the device sees the batch
// in draw order, one draw call per run of quads sharing a texture and a blend
// pair, when the frame's batch ends and whenever something is about to change
// what the pending quads would show (a texture re-upload, a clear, a texture
// deleted).
#include <map>
#include <vector>

#include "platform/internal.h"

using namespace platform_internal;

namespace {

std::map<int, TexturedQuad> quads;  // node-based: records keep their address
int nextQuadId = 1;

struct BlendPair {
  int src = BlendSrcAlpha, dst = BlendInvSrcAlpha;
};
BlendPair blend;

// Grown as needed and then reused: clear() keeps the capacity, so a frame of
// the same size as an earlier one allocates nothing.
struct Batch {
  std::vector<QuadVertex> vertices;  // 4 per quad
  std::vector<QuadRun> runs;
  std::size_t drawCalls = 0;      // issued since BeginQuadBatch
  std::size_t lastDrawCalls = 0;  // of the last EndQuadBatch
};
Batch batch;

struct Recorder {
  std::vector<RecordedQuad> quads;
  bool on = true;
};
Recorder recorder;

bool ValidBlendCode(int code) {
  return code >= BlendZero && code <= BlendSrcAlphaSat;
}

// The texture the quad will sample, uploaded now if it is missing or stale.
std::uint32_t PrepareTexture(Sprite& sprite) {
  const Services& s = State();
  if (s.headless || !s.screen) {
    sprite.textureStale = false;
    return 0;
  }
  if (sprite.texture == 0 || sprite.textureStale) {
    // A re-upload replaces what quads already in the batch were meant to show.
    if (sprite.texture != 0) FlushQuadBatch();
    sprite.texture =
        GlUploadTexture(sprite.texture, sprite.width, sprite.height, sprite.pixels.data());
    sprite.textureStale = false;
  }
  return sprite.texture;
}

}  // namespace

namespace platform_internal {

void FlushQuadBatch() {
  std::size_t quadCount = batch.vertices.size() / 4;
  if (quadCount == 0) return;
  Services& s = State();
  s.frameDrawn = true;
  if (!s.headless && s.screen) {
    GlDrawBatch(batch.vertices.data(), quadCount, batch.runs.data(), batch.runs.size());
  }
  batch.drawCalls += batch.runs.size();
  batch.vertices.clear();
  batch.runs.clear();
}

void FreeAllQuads() {
  quads.clear();
  nextQuadId = 1;
  batch.vertices.clear();
  batch.runs.clear();
  batch.drawCalls = 0;
  batch.lastDrawCalls = 0;
  recorder.quads.clear();
}

void ResetBlending() {
  blend = BlendPair{};
}

}  // namespace platform_internal

int CreateQuad(int id, int sprite) {
  if (!State().quads) {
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
    quads.erase(id);
  }
  TexturedQuad& q = quads[id];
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
  auto it = quads.find(quad);
  return it == quads.end() ? nullptr : &it->second;
}

int FreeQuad(int quad) {
  quads.erase(quad);
  return 0;
}

int TransformQuad(int quad, float x1, float y1, float z1, float x2, float y2, float z2, float x3,
                  float y3, float z3, float x4, float y4, float z4) {
  TexturedQuad* q = QuadRecord(quad);
  if (q == nullptr) return 0;
  // Corners run around the quad; the strip order wants the last two swapped.
  const float corners[4][3] = {{x1, y1, z1}, {x2, y2, z2}, {x4, y4, z4}, {x3, y3, z3}};
  for (int i = 0; i < 4; ++i) {
    QuadVertex& v = q->vertices[i];
    v.x = corners[i][0] - 0.5f;
    v.y = corners[i][1] - 0.5f;
    v.rhw = 1.0f / corners[i][2];
  }
  q->transformed = 1;
  return 0;
}

int DisplayQuad(int quad, int x, int y, int alpha) {
  const TexturedQuad* q = QuadRecord(quad);
  if (q == nullptr) return 0;
  Sprite* sprite = FindSprite(q->sprite);
  if (sprite == nullptr) return 0;  // its sprite was freed: nothing left to show
  std::uint32_t texture = PrepareTexture(*sprite);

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

  const std::size_t index = batch.vertices.size() / 4;
  if (batch.runs.empty() || batch.runs.back().sprite != q->sprite ||
      batch.runs.back().texture != texture || batch.runs.back().blendSrc != blend.src ||
      batch.runs.back().blendDst != blend.dst) {
    batch.runs.push_back(QuadRun{index, 0, q->sprite, texture, blend.src, blend.dst});
  }
  ++batch.runs.back().quadCount;
  batch.vertices.insert(batch.vertices.end(), v, v + 4);

  // Only the headless twin records: a real run would keep every quad of
  // every frame and grow without end.
  if (recorder.on && State().headless) {
    RecordedQuad& r = recorder.quads.emplace_back();
    for (int i = 0; i < 4; ++i) r.vertices[i] = v[i];
    r.sprite = q->sprite;
    r.blendSrc = blend.src;
    r.blendDst = blend.dst;
  }
  return 0;
}

int SetQuadBlending(int sourceFactor, int destinationFactor) {
  if (!State().screen) return 0;
  if (!ValidBlendCode(sourceFactor) || !ValidBlendCode(destinationFactor)) {
    SetError("blend pair %d / %d is not supported", sourceFactor, destinationFactor);
    return 0;
  }
  blend.src = sourceFactor;
  blend.dst = destinationFactor;
  return 0;
}

int BeginQuadBatch() {
  batch.drawCalls = 0;
  return 0;
}

int EndQuadBatch() {
  FlushQuadBatch();
  batch.lastDrawCalls = batch.drawCalls;
  batch.drawCalls = 0;
  return 0;
}

std::size_t RecordedQuadCount() {
  return recorder.quads.size();
}
const RecordedQuad& RecordedQuadAt(std::size_t index) {
  return recorder.quads.at(index);
}
void ClearRecordedQuads() {
  recorder.quads.clear();
}
void SetQuadRecording(bool on) {
  recorder.on = on;
}
std::size_t LastBatchDrawCalls() {
  return batch.lastDrawCalls;
}
