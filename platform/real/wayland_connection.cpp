// The Wayland connection beside SDL's: whether it still holds, whether the
// compositor shows the window, and keeping it read. SDL dispatches the
// connection's default queue; the frame events asked here go to a queue of
// our own, on a wrapper of SDL's surface, so that SDL's dispatching never
// runs our listener.
//
// Lost for good: a dead connection only shows as wl_display_get_error,
// checked after each pump, in each paced sleep and before each swap; SDL
// reports it as the same SDL_QUIT a close request brings, so that event says
// nothing here.
//
// Out of sight: a compositor says nothing of the sort, but sends no frame
// event to a surface it does not show, so a frame event overdue by far means
// out of sight, and the next one shows that the window is back.
//
// Pacing: the compositor's frame event, asked with each swap, says when to
// present the next frame; the paced sleep waits for it (platform/pacing.h).
//
// Kept read: a compositor cuts off a client whose socket it cannot write to,
// and in a flood of pointer motion that takes some tens of milliseconds
// unread, about a frame's sleep; so the pump reads while bytes wait, and the
// paced sleep reads as they arrive.
#include <SDL.h>
#include <poll.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/real/sdl.h"
#include "platform/wayland_frames.h"

namespace platform_internal {
namespace {

// A frame event this late after the frame it was asked with: the compositor
// shows the window nowhere. Some six refresh periods, so that a compositor
// that is merely slow costs only a frame or two.
constexpr Uint32 FrameEventOverdueMs = 100;

// SDL reads at most 4 kB of a Wayland connection a pump, and pumps once a
// round of SDL_PollEvent: a flood of pointer motion outruns that at 60
// passes a second. Pumped again while bytes wait, up to this many times (a
// socket's whole buffer) a pass, so that no flood stalls the loop either.
constexpr int MaxWaylandReads = 64;

// Set by WatchWayland once the window is made, back to Wayland{} by
// UnwatchWayland before it is destroyed.
struct Wayland {
  wl_display* display = nullptr;
  wayland_frames::FrameEvents frames;  // of SDL's surface, on our own queue
  Uint32 frameAskedAt = 0;
};
Wayland wayland;

[[noreturn]] void WaylandLost(int error) {
  char reason[160];
  if (error == EPROTO) {
    std::snprintf(reason, sizeof reason,
                  "the Wayland compositor ended the connection: protocol error");
  } else {
    std::snprintf(reason, sizeof reason, "the Wayland connection failed: %s", std::strerror(error));
  }
  DisplayLost(reason);
}

void CheckLost() {
  if (int error = wl_display_get_error(wayland.display); error != 0) WaylandLost(error);
}

// The connection has bytes to read.
bool InputWaiting() {
  if (wayland.display == nullptr || wl_display_get_error(wayland.display) != 0) return false;
  pollfd connection{wl_display_get_fd(wayland.display), POLLIN, 0};
  return poll(&connection, 1, 0) > 0 && (connection.revents & POLLIN) != 0;
}

}  // namespace

void WatchWayland(wl_display* display, wl_surface* surface) {
  wayland = Wayland{};
  if (display == nullptr || surface == nullptr) return;
  WatchWaylandMotion(display);
  wayland.display = display;
  // Without its own frame events the window counts as always in sight, and
  // the deadlines pace it.
  wayland_frames::Watch(wayland.frames, display, surface);
}

void UnwatchWayland() {
  UnwatchWaylandMotion();
  wayland_frames::Unwatch(wayland.frames);
  wayland = Wayland{};
}

bool WatchingWayland() {
  return wayland.display != nullptr;
}

bool WatchingFrameEvents() {
  return wayland.frames.queue != nullptr;
}

void PumpWayland() {
  for (int read = 0; read < MaxWaylandReads && InputWaiting(); ++read) SDL_PumpEvents();
}

void CheckWayland() {
  if (wayland.display == nullptr) return;
  // SDL's pump has read whatever arrived, our queue's share included.
  wayland_frames::DispatchArrived(wayland.frames);
  CheckLost();
}

// The paced sleeps (wayland_frames::Serve, platform/wayland_frames.h).
void SleepServingWayland(std::int64_t deadlineNs) {
  if (const int error = wayland_frames::Serve(wayland.frames, deadlineNs, false)) {
    WaylandLost(error);
  }
}

bool SleepUntilFrameEvent(std::int64_t deadlineNs) {
  wayland_frames::DispatchArrived(wayland.frames);
  if (const int error = wayland_frames::Serve(wayland.frames, deadlineNs, true)) {
    WaylandLost(error);
  }
  return wayland.frames.cameSinceSwap;
}

void BeforeSwap() {
  if (wayland.display == nullptr) return;
  CheckLost();
  // Asked with the frame this swap commits; one at a time, so that its
  // lateness measures how long the compositor has not shown the window.
  if (wayland_frames::AskWithSwap(wayland.frames)) wayland.frameAskedAt = SDL_GetTicks();
}

bool WaylandShowsWindow() {
  return wayland.frames.pending == nullptr ||
         !SDL_TICKS_PASSED(SDL_GetTicks(), wayland.frameAskedAt + FrameEventOverdueMs);
}

}  // namespace platform_internal
