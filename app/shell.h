// The shell: start-up, the frame loop and shutdown.
#pragma once

#include <cstdint>

// Seconds between two passes from the tick readings: the modular 32-bit
// difference times 0.001; 0 when previousTick is 0 (no previous pass).
float FrameDelta(std::uint32_t now, std::uint32_t previousTick);

// Runs the whole program: start-up, frame loop until Escape is released,
// shutdown. Returns the exit code: 0 after Escape; 1 when the start-up failed,
// with one line on standard error saying what could not be done.
int RunShell();
