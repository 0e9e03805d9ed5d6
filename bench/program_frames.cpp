// The program's own per-frame work, headless: no window and no GL, so the
// figures are the CPU cost of the program's code alone, with the quads going
// into the real batch (recording off) and the tick counter the real clock.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "app/shell.h"
#include "assets/images.h"
#include "bench/alloc_counter.h"
#include "bench/bench_setup.h"
#include "platform/null/null_backend.h"
#include "platform/platform.h"

namespace {

// The quads one frame of the scene hands on: five buttons, base and overlay,
// and the pointer, with the texture changing as the scene changes it.
constexpr int QuadsPerFrame = 11;
int batchQuads[QuadsPerFrame];

void Fail(const char* what) {
  std::fprintf(stderr, "bb-bench: %s: %s\n", what, PlatformError());
  std::exit(1);
}

}  // namespace

void StartHeadlessProgram() {
  // The shell's own start-up, headless.
  SelectHeadlessMode();
  if (!StartShell()) Fail("cannot start the program headless");

  SetQuadRecording(false);
  HeadlessUseRealClock(true);
  // The pointer rests over ButtonLevel (x 140..209), so every frame does the
  // hover work as well.
  HeadlessMovePointer(170, 35);
  PollMouse();

  int sheet = CreateSpriteFromImage(AnyId, ButtonSheetImage, ButtonSheetImageSize,
                                    SpriteFlagTexture | SpriteFlagAlpha);
  int pointer = CreateSpriteFromImage(AnyId, PointerImage, PointerImageSize,
                                      SpriteFlagTexture | SpriteFlagAlpha);
  if (sheet == 0 || pointer == 0) Fail("cannot decode the embedded images");
  for (int i = 0; i < QuadsPerFrame; ++i) {
    batchQuads[i] = CreateQuad(AnyId, i + 1 < QuadsPerFrame ? sheet : pointer);
    if (batchQuads[i] == 0) Fail("cannot create a quad");
    float x = 70.0f * static_cast<float>(i / 2);
    TransformQuad(batchQuads[i], x, 0, 1, x + 70, 0, 1, x + 70, 70, 1, x, 70, 1);
  }
}

static void BM_QuadBatch(benchmark::State& state) {
  for (int warm = 0; warm < 100; ++warm) {
    BeginQuadBatch();
    for (int quad : batchQuads) DisplayQuad(quad, 0, 0, 255);
    EndQuadBatch();
  }
  std::uint64_t before = AllocationCount();
  for (auto _ : state) {
    BeginQuadBatch();
    for (int i = 0; i < QuadsPerFrame; ++i) DisplayQuad(batchQuads[i], 0, 0, (i & 1) ? 128 : 255);
    EndQuadBatch();
  }
  std::uint64_t allocations = AllocationCount() - before;
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
  state.counters["draw_calls"] = static_cast<double>(LastBatchDrawCalls());
}
BENCHMARK(BM_QuadBatch);

namespace {

// One pass of the shell's frame loop; headless, PresentFrame only hands the
// batch on, so this is what the program itself does between two swaps.
void OwnFrame() {
  RunFramePass();
}

}  // namespace

void RunOwnFrames(int count) {
  for (int i = 0; i < count; ++i) OwnFrame();
}

static void BM_OwnFrame(benchmark::State& state) {
  RunOwnFrames(100);  // warm
  std::uint64_t before = AllocationCount();
  for (auto _ : state) OwnFrame();
  std::uint64_t allocations = AllocationCount() - before;
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
  state.counters["draw_calls"] = static_cast<double>(LastBatchDrawCalls());
}
BENCHMARK(BM_OwnFrame);
