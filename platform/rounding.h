// The rounding behind every float-to-integer conversion of the program
// (clip rectangles, alphas, pointer coordinates): to the nearest integer,
// halves to the even neighbour. A convention of the runtime the program is
// written against, like the cursor lists (platform/cursor_list.h), so it sits
// in the lowest layer where every layer above can reach it.
#pragma once

#include <cmath>
#include <cstdint>

inline std::int32_t RoundHalfEven(float value) {
  // nearbyint follows the default rounding mode (nearest, ties to even). The
  // conversion to int32 is only defined inside its range, so NaN and values
  // beyond it are pinned instead of left to the hardware.
  std::int32_t result = 0;
  if (std::isnan(value)) {
    result = 0;
  } else if (value >= 2147483648.0f) {
    result = INT32_MAX;
  } else if (value <= -2147483648.0f) {
    result = INT32_MIN;
  } else {
    result = static_cast<std::int32_t>(std::nearbyint(value));
  }
  return result;
}
