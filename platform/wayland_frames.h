// The compositor's frame events for one Wayland surface, on an event queue
// of their own, and the sleep that reads the connection until one comes or
// a deadline passes: the wait of platform/pacing.h's frame-event pacing.
// Shared by the real backend (platform/real/wayland_connection.cpp) and the
// benchmarks' reference windows, so that both are paced alike. Plain
// wayland-client; the caller's toolkit (SDL) keeps dispatching the default
// queue, and never runs the listener here.
#pragma once

#include <poll.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdint>

#include "platform/pacing.h"

namespace wayland_frames {

struct FrameEvents {
  wl_display* display = nullptr;
  wl_event_queue* queue = nullptr;  // ours
  wl_surface* surface = nullptr;    // a wrapper of the window's surface on `queue`
  wl_callback* pending = nullptr;   // the frame event asked with a swap, not come yet
  bool cameSinceSwap = false;       // the compositor asked for a frame after the last swap
};

inline void OnFrameEvent(void* data, wl_callback* callback, std::uint32_t) {
  auto* frames = static_cast<FrameEvents*>(data);
  wl_callback_destroy(callback);
  if (callback == frames->pending) frames->pending = nullptr;
  frames->cameSinceSwap = true;
}
inline constexpr wl_callback_listener FrameListener = {OnFrameEvent};

// Leaves `frames` watching `surface` of `display`; false, with nothing made
// and `frames` empty, where the queue or the wrapper cannot be made.
inline bool Watch(FrameEvents& frames, wl_display* display, wl_surface* surface) {
  frames = FrameEvents{};
  if (display == nullptr || surface == nullptr) return false;
  wl_event_queue* queue = wl_display_create_queue(display);
  auto* wrapper = static_cast<wl_surface*>(wl_proxy_create_wrapper(surface));
  if (queue == nullptr || wrapper == nullptr) {
    if (wrapper != nullptr) wl_proxy_wrapper_destroy(wrapper);
    if (queue != nullptr) wl_event_queue_destroy(queue);
    return false;
  }
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
  frames = FrameEvents{display, queue, wrapper};
  return true;
}

// Releases what Watch made; `frames` empty again.
inline void Unwatch(FrameEvents& frames) {
  if (frames.pending != nullptr) wl_callback_destroy(frames.pending);
  if (frames.surface != nullptr) wl_proxy_wrapper_destroy(frames.surface);
  if (frames.queue != nullptr) wl_event_queue_destroy(frames.queue);
  frames = FrameEvents{};
}

// Before a swap: the frame event of the frame it commits asked, one at a
// time (one still pending from an earlier swap answers this one too). True
// when one was asked now.
inline bool AskWithSwap(FrameEvents& frames) {
  frames.cameSinceSwap = false;
  if (frames.surface == nullptr || frames.pending != nullptr) return false;
  frames.pending = wl_surface_frame(frames.surface);
  if (frames.pending == nullptr) return false;
  wl_callback_add_listener(frames.pending, &FrameListener, &frames);
  return true;
}

// Our queue's events read already, dispatched.
inline void DispatchArrived(FrameEvents& frames) {
  if (frames.queue != nullptr) wl_display_dispatch_queue_pending(frames.display, frames.queue);
}

// Sleeps to the monotonic `deadlineNs`, reading the connection as bytes
// arrive (the toolkit's next pump dispatches its share; our queue's frame
// events are dispatched here), or, with `untilFrameEvent`, until a frame
// event came after the last swap. Returns the connection's error: 0 while
// it holds, else at once.
inline int Serve(FrameEvents& frames, std::int64_t deadlineNs, bool untilFrameEvent) {
  if (frames.queue == nullptr) {
    swap_pacing::SleepUntilNs(deadlineNs);
    return frames.display != nullptr ? wl_display_get_error(frames.display) : 0;
  }
  for (std::int64_t now = swap_pacing::NowNs(); now < deadlineNs; now = swap_pacing::NowNs()) {
    if (untilFrameEvent && frames.cameSinceSwap) break;
    if (wl_display_prepare_read_queue(frames.display, frames.queue) != 0) {
      DispatchArrived(frames);
      continue;
    }
    wl_display_flush(frames.display);
    const std::int64_t left = deadlineNs - now;
    const timespec timeout{static_cast<time_t>(left / swap_pacing::NsPerSecond),
                           static_cast<long>(left % swap_pacing::NsPerSecond)};
    pollfd connection{wl_display_get_fd(frames.display), POLLIN, 0};
    const int ready = ppoll(&connection, 1, &timeout, nullptr);
    if (ready > 0) {
      wl_display_read_events(frames.display);
      DispatchArrived(frames);
    } else {
      wl_display_cancel_read(frames.display);
      if (ready < 0 && errno != EINTR) {
        swap_pacing::SleepUntilNs(deadlineNs);
        break;
      }
    }
    if (const int error = wl_display_get_error(frames.display); error != 0) return error;
  }
  return wl_display_get_error(frames.display);
}

}  // namespace wayland_frames
