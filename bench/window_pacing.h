// The reference windows' pacing, the program's own (platform/pacing.h): on
// X11 swap interval 1, sleeping to deadlines where swaps return at once; on
// Wayland no swap interval, each swap waiting for the compositor's frame
// event of the one before (platform/wayland_frames.h), the deadlines where
// none comes. So that on both drivers the program and what it is measured
// against wait for the same things.
#pragma once

#include <SDL2/SDL.h>

#include "platform/pacing.h"

// For `window`, whose GL context is current: the display mode's refresh
// period (60 Hz when it reports none) and the driver's way of pacing.
swap_pacing::Pacing StartWindowPacing(SDL_Window* window);
// One paced swap of `window` (glFinish first, as the program's).
void SwapWindowPaced(swap_pacing::Pacing& pacing, SDL_Window* window);
// Releases what StartWindowPacing made, before the window goes.
void StopWindowPacing();
