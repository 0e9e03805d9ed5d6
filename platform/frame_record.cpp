// The frame record: the steps a frame asks of the device, drawn into the
// back buffer only when they have to be, and the record of the presented
// frame kept beside it. A frame equal to the one on screen, textures'
// contents included, need not be drawn, and a window that lost its picture
// gets it drawn again.
#include <cstring>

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

void RecordClear(std::uint32_t colour) {
  Batch& batch = PlatformRecord().quads.batch;
  // The clear covers the whole screen: nothing recorded before it shows any
  // more, drawn or not, and a frame cleared many times does not grow.
  batch.frame.vertices.clear();
  batch.frame.steps.clear();
  batch.drawn = 0;
  FrameStep step{};
  step.clearColour = colour & 0x00FFFFFFu;
  batch.frame.steps.push_back(step);
  batch.runOpen = false;
}

bool FrameIsOnScreen() {
  Batch& batch = PlatformRecord().quads.batch;
  return batch.onScreen && SameRecord(batch.frame, batch.shown) && TexturesUnchanged(batch.frame);
}

// Copied rather than swapped, so that each record keeps the capacity it grew
// to and a frame of a known size allocates nothing.
void FrameWasShown() {
  Batch& batch = PlatformRecord().quads.batch;
  batch.shown.vertices.assign(batch.frame.vertices.begin(), batch.frame.vertices.end());
  batch.shown.steps.assign(batch.frame.steps.begin(), batch.frame.steps.end());
  batch.onScreen = true;
  StartNewFrame();
}

void FrameWasSkipped() {
  StartNewFrame();
}

void ForgetShownFrame() {
  Batch& batch = PlatformRecord().quads.batch;
  batch.onScreen = false;
  batch.shown.vertices.clear();
  batch.shown.steps.clear();
}

bool RedrawShownFrame() {
  Batch& batch = PlatformRecord().quads.batch;
  const Services& s = ServicesRecord();
  if (!batch.onScreen || !s.screen || !TexturesUnchanged(batch.shown)) return false;
  s.backend->drawSteps(batch.shown.vertices.data(), batch.shown.vertices.size() / 4,
                       batch.shown.steps.data(), 0, batch.shown.steps.size());
  return true;
}

}  // namespace platform_internal
