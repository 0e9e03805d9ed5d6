// The rounding behind every float-to-integer conversion of the program.
#include "platform/rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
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

// nearbyint in the default rounding mode, pinned outside the int32 range.
std::int32_t LibraryRound(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483648.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<std::int32_t>(std::nearbyint(value));
}

float FromBits(std::uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

TEST(RoundHalfEven, MatchesTheLibraryOnEveryFloatNearTheWholeNumbers) {
  // Every float of either sign from 2^22 to a little past 2^23, where the
  // spacing goes from a quarter through a half (every other float a tie) to
  // 1; then a stride through all bit patterns: subnormals, the int32 limits,
  // infinities and NaNs.
  const std::uint32_t from = 0x4A800000u, to = 0x4B000000u + 64;  // 2^22, 2^23 + 64 steps
  for (std::uint32_t sign : {0u, 0x80000000u}) {
    for (std::uint32_t bits = from; bits <= to; ++bits) {
      const float value = FromBits(sign | bits);
      ASSERT_EQ(RoundHalfEven(value), LibraryRound(value)) << value;
    }
  }
  for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 4093) {
    const float value = FromBits(static_cast<std::uint32_t>(bits));
    ASSERT_EQ(RoundHalfEven(value), LibraryRound(value)) << std::hex << bits;
  }
}

TEST(RoundHalfEven, PinsValuesOutsideTheInt32Range) {
  EXPECT_EQ(RoundHalfEven(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(RoundHalfEven(3e9f), INT32_MAX);
  EXPECT_EQ(RoundHalfEven(std::numeric_limits<float>::infinity()), INT32_MAX);
  EXPECT_EQ(RoundHalfEven(-3e9f), INT32_MIN);
  EXPECT_EQ(RoundHalfEven(-2147483648.0f), INT32_MIN);
  EXPECT_EQ(RoundHalfEven(2147483520.0f), 2147483520);  // the largest float below 2^31
}

// The same edges as values known only at run time: the compiler folds a
// conversion of a literal out of range to the saturated value, while the
// hardware's conversion of 2^31 gives INT32_MIN, so only these show which
// branch a value at the edge takes.
TEST(RoundHalfEven, PinsRunTimeValuesAtTheInt32Edges) {
  struct Case {
    float value;
    std::int32_t rounded;
  };
  const Case cases[] = {
      {2147483648.0f, INT32_MAX},    {-2147483648.0f, INT32_MIN}, {2147483520.0f, 2147483520},
      {-2147483520.0f, -2147483520}, {4294967296.0f, INT32_MAX},  {-4294967296.0f, INT32_MIN},
  };
  for (const Case& c : cases) {
    volatile float atRunTime = c.value;
    EXPECT_EQ(RoundHalfEven(atRunTime), c.rounded) << c.value;
  }
}

}  // namespace
