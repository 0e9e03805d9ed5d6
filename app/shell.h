// The shell: start-up, the frame loop and shutdown.
#pragma once

#include <cstdint>

// Seconds between two passes from the tick readings: the modular 32-bit
// difference times 0.001; 0 when previousTick is 0 (no previous pass).
float FrameDelta(std::uint32_t now, std::uint32_t previousTick);

// Runs the whole program: start-up, frame loop until Escape is released,
// shutdown. Returns the exit code: 0 after Escape; 1 when the start-up failed,
// with one line on standard error saying what could not be done. A display
// lost while it runs never returns here: the process ends where the loss is
// found, with one line and exit code 1.
int RunShell();

// The pieces RunShell is made of, so tests can drive the loop pass by pass
// (in headless mode): StartShell, RunFramePass until it returns false,
// StopShell.
bool StartShell();  // start-up in order; false when the window, screen or scene failed
// StartShell first resets the shell's loop state (previous tick, frame delta,
// failure line), so every run starts as the first.
bool RunFramePass();             // one whole pass; false when Escape's release was seen in it
void StopShell();                // shutdown: the platform services in their release order
float LastFrameDelta();          // FrameDelta of the latest pass, 0 on the first
const char* ShellFailureLine();  // the line a failed StartShell left ("" when none)
