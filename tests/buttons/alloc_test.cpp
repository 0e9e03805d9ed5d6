// The input step and the drawing run every frame and must not touch the heap.
// Every allocation of this test program goes through the shared counter.

#include "bench/alloc_counter.h"
#include "tests/buttons/fixture.h"

namespace {

using Allocations = HeadlessButtons;

TEST_F(Allocations, FramesOfInputAndDrawingAllocateNothing) {
  ASSERT_NE(CreateSpriteObject(0, 280, 144), nullptr);
  AddSceneButtons(1000);
  // Only the buttons are measured: the recorder is off and the platform's
  // batch has grown to a frame's size once. Frames are cleared and presented
  // as the shell's are, which is what lets the platform reuse its frame record.
  SetQuadRecording(false);
  for (Button& b : TheButtonList().items) b.fadeLevel = 100.0f;
  BeginQuadBatch();
  ClearScreen(0);
  DrawButtons(TheButtonList());
  EndQuadBatch();
  PresentFrame();

  const std::uint64_t before = AllocationCount();
  for (std::uint32_t frame = 0; frame < 200; ++frame) {
    HeadlessSetTick(1000 + frame * 17);
    PollKeys(frame % 40 < 20 ? ScanSpace : 0);
    BeginQuadBatch();
    ClearScreen(0);
    DrawButtons(TheButtonList());
    EndQuadBatch();
    PresentFrame();
    HandleButtonInput(TheButtonList(), frame % 7 == 0 ? EventLeftRelease : 0, 1.0f / 60.0f,
                      static_cast<float>(frame * 3 % 600), 10.0f);
  }
  EXPECT_EQ(AllocationCount() - before, 0u);
  SetQuadRecording(true);
}

}  // namespace
