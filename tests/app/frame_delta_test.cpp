#include <gtest/gtest.h>

#include <cstdint>

#include "app/shell.h"

namespace {

struct DeltaCase {
  std::uint32_t now, previous;
  float seconds;
};

TEST(FrameDelta, IsTheModularTickDifferenceInSeconds) {
  const DeltaCase cases[] = {
      {1016, 1000, 0.016f},                // an ordinary frame
      {1000, 1000, 0.0f},                  // two passes in one millisecond
      {5, 0xFFFFFFF0u, 0.021f},            // the counter wrapped between the readings
      {0, 0xFFFFFFFFu, 0.001f},            // wrapped exactly onto 0
      {0x80000010u, 0x7FFFFFF0u, 0.032f},  // across the sign bit: no signed reading
      {0xFFFFFFFFu, 1, 4294967.294f},      // the longest possible gap
      {123456, 0, 0.0f},                   // no previous pass
      {0, 0, 0.0f},                        // a tick that happened to be 0 counts as none
  };
  for (const DeltaCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.now << " after " << c.previous);
    EXPECT_FLOAT_EQ(FrameDelta(c.now, c.previous), c.seconds);
  }
}

}  // namespace
