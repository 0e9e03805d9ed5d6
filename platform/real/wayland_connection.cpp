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
  wl_event_queue* queue = nullptr;  // ours
  wl_surface* surface = nullptr;    // a wrapper of SDL's surface on our queue
  wl_callback* frameEvent = nullptr;
  Uint32 frameAskedAt = 0;
  bool frameEventSinceSwap = false;  // the compositor asked for a frame after the last swap
};
Wayland wayland;

void OnFrameEvent(void*, wl_callback* callback, std::uint32_t) {
  wl_callback_destroy(callback);
  if (callback == wayland.frameEvent) wayland.frameEvent = nullptr;
  wayland.frameEventSinceSwap = true;
}
const wl_callback_listener FrameListener = {OnFrameEvent};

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
  wayland.display = display;
  wayland.queue = wl_display_create_queue(display);
  wayland.surface = static_cast<wl_surface*>(wl_proxy_create_wrapper(surface));
  if (wayland.queue == nullptr || wayland.surface == nullptr) {
    // Without its own frame events the window counts as always in sight.
    if (wayland.surface != nullptr) wl_proxy_wrapper_destroy(wayland.surface);
    if (wayland.queue != nullptr) wl_event_queue_destroy(wayland.queue);
    wayland.surface = nullptr;
    wayland.queue = nullptr;
    return;
  }
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wayland.surface), wayland.queue);
}

void UnwatchWayland() {
  if (wayland.frameEvent != nullptr) wl_callback_destroy(wayland.frameEvent);
  if (wayland.surface != nullptr) wl_proxy_wrapper_destroy(wayland.surface);
  if (wayland.queue != nullptr) wl_event_queue_destroy(wayland.queue);
  wayland = Wayland{};
}

bool WatchingWayland() {
  return wayland.display != nullptr;
}

bool WatchingFrameEvents() {
  return wayland.queue != nullptr && wayland.surface != nullptr;
}

void PumpWayland() {
  for (int read = 0; read < MaxWaylandReads && InputWaiting(); ++read) SDL_PumpEvents();
}

void CheckWayland() {
  if (wayland.display == nullptr) return;
  // SDL's pump has read whatever arrived, our queue's share included.
  if (wayland.queue != nullptr) wl_display_dispatch_queue_pending(wayland.display, wayland.queue);
  CheckLost();
}

namespace {

// The paced sleep: to the deadline, reading the connection as bytes arrive
// (SDL's next pump dispatches them; our own queue's frame events are
// dispatched here), or until a frame event came after the last swap when
// `untilFrameEvent`.
void ServeUntil(std::int64_t deadlineNs, bool untilFrameEvent) {
  if (wayland.display == nullptr || wayland.queue == nullptr) {
    swap_pacing::SleepUntilNs(deadlineNs);
    return;
  }
  for (std::int64_t now = swap_pacing::NowNs(); now < deadlineNs; now = swap_pacing::NowNs()) {
    if (untilFrameEvent && wayland.frameEventSinceSwap) return;
    if (wl_display_prepare_read_queue(wayland.display, wayland.queue) != 0) {
      wl_display_dispatch_queue_pending(wayland.display, wayland.queue);
      continue;
    }
    wl_display_flush(wayland.display);
    const std::int64_t left = deadlineNs - now;
    const timespec timeout{static_cast<time_t>(left / swap_pacing::NsPerSecond),
                           static_cast<long>(left % swap_pacing::NsPerSecond)};
    pollfd connection{wl_display_get_fd(wayland.display), POLLIN, 0};
    const int ready = ppoll(&connection, 1, &timeout, nullptr);
    if (ready > 0) {
      wl_display_read_events(wayland.display);
      wl_display_dispatch_queue_pending(wayland.display, wayland.queue);
    } else {
      wl_display_cancel_read(wayland.display);
      if (ready < 0 && errno != EINTR) {
        swap_pacing::SleepUntilNs(deadlineNs);
        return;
      }
    }
    CheckLost();
  }
}

}  // namespace

void SleepServingWayland(std::int64_t deadlineNs) {
  ServeUntil(deadlineNs, false);
}

bool SleepUntilFrameEvent(std::int64_t deadlineNs) {
  if (wayland.queue != nullptr) wl_display_dispatch_queue_pending(wayland.display, wayland.queue);
  ServeUntil(deadlineNs, true);
  return wayland.frameEventSinceSwap;
}

void BeforeSwap() {
  if (wayland.display == nullptr) return;
  CheckLost();
  // Asked with the frame this swap commits; one at a time, so that its
  // lateness measures how long the compositor has not shown the window. One
  // still outstanding from an earlier swap answers this one too.
  wayland.frameEventSinceSwap = false;
  if (wayland.surface != nullptr && wayland.frameEvent == nullptr) {
    wayland.frameEvent = wl_surface_frame(wayland.surface);
    if (wayland.frameEvent != nullptr) {
      wl_callback_add_listener(wayland.frameEvent, &FrameListener, nullptr);
      wayland.frameAskedAt = SDL_GetTicks();
    }
  }
}

bool WaylandShowsWindow() {
  return wayland.frameEvent == nullptr ||
         !SDL_TICKS_PASSED(SDL_GetTicks(), wayland.frameAskedAt + FrameEventOverdueMs);
}

}  // namespace platform_internal
