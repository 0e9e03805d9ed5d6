// The frame's record: the steps a frame asks of the device, kept until its
// present (platform/frame_record.cpp draws them when they must be drawn,
// platform/present.cpp decides what a present draws), and the record of the
// frame on screen beside it. Nothing outside platform/ includes this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace platform_internal {

// One step of a frame: a clear (quadCount 0) or a stretch of quads drawn
// with one texture and one blend pair. No padding, so that two frames
// compare byte for byte.
struct FrameStep {
  std::size_t firstQuad, quadCount;
  std::uint64_t generation;  // of the texture's contents when the step was recorded
  int sprite;
  std::uint32_t texture;  // the sprite's texture name when the step was recorded
  int blendSrc, blendDst;
  std::uint32_t clearColour;
  std::uint32_t padding;  // always 0
};

// Most quads a frame's record holds; past it the frame is drawn through.
inline constexpr std::size_t MaxFrameQuads = 8192;
inline constexpr std::size_t ReservedFrameQuads = 256;  // room taken when a screen opens

// A frame's vertices and steps. Grown as needed and then reused: clear()
// keeps the capacity, so a frame of the same size as an earlier one
// allocates nothing.
struct FrameRecord {
  std::vector<QuadVertex> vertices;  // 4 per quad
  std::vector<FrameStep> steps;
};
struct Batch {
  FrameRecord frame;  // since the last present
  FrameRecord shown;  // the frame on screen, valid while `onScreen`
  bool onScreen = false;
  bool overflowed = false;    // the frame outgrew MaxFrameQuads: drawn through, compared no more
  std::size_t drawn = 0;      // steps of `frame` already drawn
  bool runOpen = false;       // the last step may take more quads
  std::size_t drawCalls = 0;  // stretches of quads since BeginQuadBatch
  std::size_t lastDrawCalls = 0;  // of the last EndQuadBatch
};

}  // namespace platform_internal
