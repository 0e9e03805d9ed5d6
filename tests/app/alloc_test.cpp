// A pass of the frame loop runs every frame and must not touch the heap.
// Every allocation of this test program goes through the shared counter.
#include <gtest/gtest.h>

#include <cstdint>

#include "app/shell.h"
#include "bench/alloc_counter.h"
#include "platform/null/null_backend.h"

namespace {

TEST(FramePass, AllocatesNothingOnceWarm) {
  SelectHeadlessMode();
  HeadlessSetTick(1000);
  ASSERT_TRUE(StartShell());
  SetQuadRecording(false);  // the test's recorder grows; the program's batch must not
  for (int i = 0; i < 10; ++i) {
    HeadlessAdvanceTick(16);
    RunFramePass();
  }

  std::uint64_t during = 0;
  for (int frame = 0; frame < 400; ++frame) {
    // Hover, clicks, Space and the blinking all run; the pointer sweeps the row.
    HeadlessMovePointer(frame % 50 < 25 ? 14 : -14, 0);
    if (frame % 9 == 0) HeadlessQueueMessage(WindowMessage::LeftRelease);
    HeadlessQueueMessage(WindowMessage::Motion);
    HeadlessSetKey(ScanSpace, frame % 40 < 20);
    HeadlessAdvanceTick(17);
    std::uint64_t before = AllocationCount();
    EXPECT_TRUE(RunFramePass());
    during += AllocationCount() - before;
  }
  EXPECT_EQ(during, 0u);
  SetQuadRecording(true);
  StopShell();
}

}  // namespace
