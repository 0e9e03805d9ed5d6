// Input on the compositor's seat through bb-wlinput's virtual pointer and
// keyboard, which StartCompositor holds open for the whole session.
#pragma once

#include <string>

#include "tests/e2e/sway.h"

// One bb-wlinput line ("move 3 4", "key 57 1", ...), answered once taken.
bool SendInput(Compositor& compositor, const std::string& line);
// A key by its xdotool name ("space", "Escape", "Shift_L", "a".."z") down or
// up; false for a name without an evdev code here.
bool SendWlKey(Compositor& compositor, const std::string& key, bool down);
bool SendWlClick(Compositor& compositor);  // left button down and up
