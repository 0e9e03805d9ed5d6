// The SDL half of the real backend: its one record, and what its files
// (window_sdl.cpp, video_driver.cpp, scan_codes.cpp, swap_pacing.cpp,
// display_watch.cpp, wayland_connection.cpp) offer each other. Only the real backend's files
// include this.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

#include "platform/pacing.h"
#include "platform/real/backend_real.h"

struct wl_display;
struct wl_surface;

namespace platform_internal {

using swap_pacing::NsPerSecond;
using swap_pacing::Pacing;

struct Sdl {
  bool base = false;
  bool video = false;
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool relativeMouse = false;
  // Set when the only driver left to try is a Wayland compositor that cannot
  // be reached: the window then fails with this reason.
  const char* waylandOnlyFailure = nullptr;
  Pacing pacing;
};
// Back to Sdl{} by SdlInitBase and SdlQuitBase.
inline Sdl sdl;

// Sets SDL's video driver hint, or rewrites SDL_VIDEODRIVER without a
// Wayland that cannot be reached (video_driver.cpp); returns why the window
// cannot open when no driver is left but that Wayland, else null.
const char* ChooseVideoDrivers();
// What opening the video drivers in effect tries, in SDL's order, for a
// failure's line: "the X display :1 and the Wayland socket /run/user/0/wayland-0".
std::string DisplaysTried();
// WAYLAND_DISPLAY, or libwayland's default wayland-0 when it is unset.
std::string WaylandDisplayName();

// pcKeys[code] = 1 for every PC scan code whose key SDL's key state has
// down, 0 for the other codes of the table (scan_codes.cpp).
void ReadPcKeys(std::uint8_t* pcKeys);

// Pacing for the window's current context, afresh: the display's refresh
// period, and `by` (swap_pacing.cpp): Retrace asks for swap interval 1,
// sleeping to deadlines where it is refused; Deadlines asks for 0 and
// sleeps to them; FrameEvents asks for 0 and waits for the compositor's
// frame events, deadlines where none reach our queue. On Wayland every way
// asks for 0 and its sleeps read the connection.
Pacing StartPacing(SDL_Window* window, FramePacing by);

// The window system's side of an open window (display_watch.cpp): a lost
// connection ends the process through DisplayLost, from inside an Xlib call
// on X11; whether anyone can see the window.
void WatchDisplay(SDL_Window* window);   // once the window is made
void UnwatchDisplay();                   // before it is destroyed
bool WindowInSight(SDL_Window* window);  // false while hidden, minimised, covered or not shown

// The Wayland connection beside SDL's (wayland_connection.cpp); each call
// does nothing where the window is no Wayland surface.
void WatchWayland(wl_display* display, wl_surface* surface);  // by WatchDisplay; null: none
void UnwatchWayland();                                        // by UnwatchDisplay
bool WatchingWayland();                                       // the window is a Wayland surface
void PumpWayland();          // SDL's pump again while the connection has bytes to read, boundedly
void CheckWayland();         // after each pump: lost? frame event back?
bool WatchingFrameEvents();  // ... and its frame events reach our own queue
// Sleeps to the deadline while reading whatever the compositor sends.
void SleepServingWayland(std::int64_t deadlineNs);
// The same, returning earlier once a frame event came after the last swap
// (at once when one has): true then, false at the deadline.
bool SleepUntilFrameEvent(std::int64_t deadlineNs);
void BeforeSwap();          // lost? and the frame event asked with this swap
bool WaylandShowsWindow();  // no frame event overdue (true where not on Wayland)

// The pointer's relative motion on Wayland, read apart from SDL's
// (wayland_motion.cpp): watched by WatchWayland where the compositor offers
// relative pointers, until UnwatchWayland.
void WatchWaylandMotion(wl_display* display);
void UnwatchWaylandMotion();
// The whole counts of motion since the last call into dx, dy (fractions kept
// for the next); false, with 0 in both, where it is not watched.
bool TakeWaylandMotion(int& dx, int& dy);

}  // namespace platform_internal
