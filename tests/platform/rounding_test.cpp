// The rounding behind every float-to-integer conversion of the program.
#include "platform/rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Plain reference: the nearer integer, and on a tie the even one.
std::int64_t ReferenceRound(double value) {
  const double below = std::floor(value);
  const double rest = value - below;
  if (rest < 0.5) return static_cast<std::int64_t>(below);
  if (rest > 0.5) return static_cast<std::int64_t>(below) + 1;
  const auto even = static_cast<std::int64_t>(below);
  return even % 2 == 0 ? even : even + 1;
}

TEST(RoundHalfEven, MatchesTheReferenceOverASweep) {
  // Quarter steps hit every tie; the odd eighths check plain rounding.
  for (int i = -80000; i <= 80000; ++i) {
    const float value = static_cast<float>(i) / 8.0f;
    ASSERT_EQ(RoundHalfEven(value), ReferenceRound(value)) << value;
  }
  EXPECT_EQ(RoundHalfEven(2.5f), 2);
  EXPECT_EQ(RoundHalfEven(3.5f), 4);
  EXPECT_EQ(RoundHalfEven(-2.5f), -2);
  EXPECT_EQ(RoundHalfEven(0.49999997f), 0);
  EXPECT_EQ(RoundHalfEven(8388609.0f), 8388609);  // beyond 2^23 every float is whole
}

TEST(RoundHalfEven, PinsValuesOutsideTheInt32Range) {
  EXPECT_EQ(RoundHalfEven(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(RoundHalfEven(3e9f), INT32_MAX);
  EXPECT_EQ(RoundHalfEven(std::numeric_limits<float>::infinity()), INT32_MAX);
  EXPECT_EQ(RoundHalfEven(-3e9f), INT32_MIN);
  EXPECT_EQ(RoundHalfEven(-2147483648.0f), INT32_MIN);
  EXPECT_EQ(RoundHalfEven(2147483520.0f), 2147483520);  // the largest float below 2^31
}

}  // namespace
