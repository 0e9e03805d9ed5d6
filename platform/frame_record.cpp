// The frame record: the steps a frame asks of the device, drawn into the
// target only when they have to be, and the record of the presented
// frame kept beside it. A frame equal to the one on screen, textures'
// contents included, need not be drawn, and a window that lost its picture
// gets it drawn again.
#include <cstring>
#include <exception>

#include "platform/internal.h"

using namespace platform_internal;

namespace {

bool SameRecord(const FrameRecord& a, const FrameRecord& b) {
  return a.vertices.size() == b.vertices.size() && a.steps.size() == b.steps.size() &&
         std::memcmp(a.vertices.data(), b.vertices.data(),
                     a.vertices.size() * sizeof(QuadVertex)) == 0 &&
         std::memcmp(a.steps.data(), b.steps.data(), a.steps.size() * sizeof(FrameStep)) == 0;
}

// Whether each texture the record shows still holds the contents it showed.
bool TexturesUnchanged(const FrameRecord& record) {
  for (const FrameStep& step : record.steps) {
    if (step.quadCount == 0) continue;
    const Sprite* sprite = FindSprite(step.sprite);
    if (sprite == nullptr || sprite->generation != step.generation ||
        sprite->texture != step.texture) {
      return false;
    }
  }
  return true;
}

void StartNewFrame() {
  Batch& batch = PlatformRecord().quads.batch;
  batch.frame.vertices.clear();
  batch.frame.steps.clear();
  batch.drawn = 0;
  batch.runOpen = false;
  batch.overflowed = false;
  ServicesRecord().frameDrawn = false;
}

}  // namespace

namespace platform_internal {

void FlushQuadBatch() {
  Batch& batch = PlatformRecord().quads.batch;
  batch.runOpen = false;
  const std::size_t count = batch.frame.steps.size();
  if (batch.drawn == count) return;
  Services& s = ServicesRecord();
  if (s.screen) {
    s.backend->drawSteps(batch.frame.vertices.data(), batch.frame.vertices.size() / 4,
                         batch.frame.steps.data(), batch.drawn, count);
    s.frameDrawn = true;
  }
  batch.drawn = count;
}

// Only a frame that shows the texture needs drawing before it changes: any
// other keeps its chance of a partial present.
void FlushStepsShowing(std::uint32_t texture) {
  const Batch& batch = PlatformRecord().quads.batch;
  for (std::size_t i = batch.drawn; i < batch.frame.steps.size(); ++i) {
    const FrameStep& step = batch.frame.steps[i];
    if (step.quadCount != 0 && step.texture == texture) {
      FlushQuadBatch();
      return;
    }
  }
}

void RecordClear(std::uint32_t colour) {
  Batch& batch = PlatformRecord().quads.batch;
  // The clear covers the whole screen: nothing recorded before it shows any
  // more, drawn or not, and a frame cleared many times does not grow.
  batch.frame.vertices.clear();
  batch.frame.steps.clear();
  batch.drawn = 0;
  FrameStep step{};
  step.clearColour = colour & 0x00FFFFFFu;
  batch.runOpen = false;
  try {
    batch.frame.steps.push_back(step);  // into the room a screen takes when it opens
  } catch (const std::exception&) {
    // No room at all: the clear is drawn at once, and the frame is compared
    // no more.
    SetError("out of memory for the frame's record");
    const Services& s = ServicesRecord();
    if (s.screen) s.backend->drawSteps(nullptr, 0, &step, 0, 1);
    ServicesRecord().frameDrawn = true;
    batch.overflowed = true;
  }
}

void DrawThrough() {
  Batch& batch = PlatformRecord().quads.batch;
  FlushQuadBatch();
  batch.frame.vertices.clear();
  batch.frame.steps.clear();
  batch.drawn = 0;
  batch.runOpen = false;
  batch.overflowed = true;
}

// Each step carries its texture's content generation, a new one at every
// upload, and a texture uploaded again or deleted in mid-frame has the steps
// before it drawn first: equal records show equal pictures, whatever has
// happened to the sprites since.
bool FrameIsOnScreen() {
  Batch& batch = PlatformRecord().quads.batch;
  return batch.onScreen && !batch.overflowed && SameRecord(batch.frame, batch.shown);
}

// Copied rather than swapped, so that each record keeps the capacity it grew
// to and a frame of a known size allocates nothing.
void FrameWasShown() {
  Batch& batch = PlatformRecord().quads.batch;
  if (batch.overflowed) {
    // Only its last stretch is recorded: nothing to compare the next frame with.
    ForgetShownFrame();
    StartNewFrame();
    return;
  }
  try {
    batch.shown.vertices.assign(batch.frame.vertices.begin(), batch.frame.vertices.end());
    batch.shown.steps.assign(batch.frame.steps.begin(), batch.frame.steps.end());
    batch.onScreen = true;
  } catch (const std::exception&) {
    // Without its record the next frame cannot be compared: it is drawn whole.
    batch.onScreen = false;
  }
  StartNewFrame();
}

void FrameWasSkipped() {
  StartNewFrame();
}

// Room for frames far larger than the program's own, taken when a screen
// opens: frames whose quad count varies (a quad skipped while its alpha is
// 0) then never grow a record in the frame loop.
bool ForgetShownFrame() {
  Batch& batch = PlatformRecord().quads.batch;
  batch.onScreen = false;
  PlatformRecord().quads.swapped = DamageHistory{};
  batch.shown.vertices.clear();
  batch.shown.steps.clear();
  try {
    for (FrameRecord* record : {&batch.frame, &batch.shown}) {
      record->vertices.reserve(ReservedFrameQuads * 4);
      record->steps.reserve(ReservedFrameQuads + 1);
    }
  } catch (const std::exception&) {
    SetError("out of memory for the frame's record");
    return false;
  }
  return true;
}

void DrawFrameDamage(const Damage& damage) {
  Batch& batch = PlatformRecord().quads.batch;
  Services& s = ServicesRecord();
  batch.runOpen = false;
  if (!s.screen) return;
  s.backend->drawDamage(batch.frame.vertices.data(), batch.frame.vertices.size() / 4,
                        batch.frame.steps.data(), batch.frame.steps.size(), damage);
  batch.drawn = batch.frame.steps.size();
  s.frameDrawn = true;
}

// A shown frame whose sprite has since been freed, or uploaded again, cannot
// be drawn the same again.
bool RedrawShownFrame() {
  Batch& batch = PlatformRecord().quads.batch;
  const Services& s = ServicesRecord();
  if (!batch.onScreen || !s.screen || !TexturesUnchanged(batch.shown)) return false;
  s.backend->drawSteps(batch.shown.vertices.data(), batch.shown.vertices.size() / 4,
                       batch.shown.steps.data(), 0, batch.shown.steps.size());
  return true;
}

}  // namespace platform_internal
