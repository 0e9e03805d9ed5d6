// A pass of the frame loop runs every frame and must not touch the heap.
// Every allocation of this test program goes through the counter below.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "app/shell.h"
#include "platform/headless.h"

namespace {
long allocations = 0;
}

void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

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

  long during = 0;
  for (int frame = 0; frame < 400; ++frame) {
    // Hover, clicks, Space and the blinking all run; the pointer sweeps the row.
    HeadlessMovePointer(frame % 50 < 25 ? 14 : -14, 0);
    if (frame % 9 == 0) HeadlessQueueMessage(HeadlessMessage::LeftRelease);
    HeadlessQueueMessage(HeadlessMessage::Motion);
    HeadlessSetKey(ScanSpace, frame % 40 < 20);
    HeadlessAdvanceTick(17);
    long before = allocations;
    EXPECT_TRUE(RunFramePass());
    during += allocations - before;
  }
  EXPECT_EQ(during, 0);
  SetQuadRecording(true);
  StopShell();
}

}  // namespace
