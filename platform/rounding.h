// The rounding behind every float-to-integer conversion of the program
// (clip rectangles, alphas, pointer coordinates): to the nearest integer,
// halves to the even neighbour. A convention of the runtime the program is
// written against, like the cursor lists (platform/cursor_list.h), so it sits
// in the lowest layer where every layer above can reach it.
#pragma once

#include <cmath>
#include <cstdint>

inline std::int32_t RoundHalfEven(float value) {
  constexpr float Whole = 8388608.0f;  // 2^23: every float from here on is whole
  std::int32_t result = 0;
  const float magnitude = std::fabs(value);
  if (magnitude < Whole) {
    // Adding 2^23 leaves a sum whose float spacing is 1, so the sum rounds
    // to a whole number, halves to the even neighbour in the default
    // rounding mode, and taking 2^23 off again is exact: nearbyint's result
    // without a call, on the path that every clip and alpha takes.
    const auto whole = static_cast<std::int32_t>((magnitude + Whole) - Whole);
    result = value < 0.0f ? -whole : whole;
  } else if (std::isnan(value)) {
    // The conversion to int32 is only defined inside its range, so NaN and
    // values beyond it are pinned instead of left to the hardware.
    result = 0;
  } else if (value >= 2147483648.0f) {
    result = INT32_MAX;
  } else if (value <= -2147483648.0f) {
    result = INT32_MIN;
  } else {
    result = static_cast<std::int32_t>(value);  // already whole
  }
  return result;
}
