// Test support shared by the app tests: the scene's button at a screen x.
#pragma once

#include <gtest/gtest.h>

#include "buttons/buttons.h"

// The instance whose left edge is at `x`; a failure, and a blank record, when
// there is none.
inline Button& ButtonAt(int x) {
  for (Button& b : TheButtonList().items) {
    if (b.x == x) return b;
  }
  ADD_FAILURE() << "no button at x " << x;
  static Button none{};
  return none;
}
