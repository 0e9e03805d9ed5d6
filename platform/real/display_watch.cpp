// What SDL does not tell: whether the window system still holds the program
// at all, and whether anyone can see the window.
//
// Lost for good. Xlib finds a dead X connection inside whatever call it was
// making and then calls its I/O error handler, which must not return: Xlib
// ends the process if it does, and the connection is of no use any more. A
// request the server refuses (the window destroyed by another client) would
// end it in Xlib's default handler, several lines long; it ends here too. A
// dead Wayland connection only shows as wl_display_get_error, checked after
// each pump and before each swap; SDL reports it as the same SDL_QUIT a
// close request brings, so that event says nothing here.
//
// Out of sight. On X11 the window is unmapped or minimised (SDL's flags), or
// fully covered (the server's VisibilityNotify, which SDL neither asks for
// nor reports but as a window-system event).
// A Wayland compositor says nothing of the sort; it sends no frame event to
// a surface it does not show, so a frame event overdue by far means out of
// sight, and the next one shows that the window is back.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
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

struct Watch {
  Display* x11 = nullptr;
  Window x11Window = 0;
  XIOErrorHandler previousIoHandler = nullptr;
  XErrorHandler previousErrorHandler = nullptr;
  bool fullyCovered = false;

  wl_display* wayland = nullptr;
  wl_event_queue* queue = nullptr;  // ours, so that SDL's dispatching never runs our listener
  wl_surface* surface = nullptr;    // a wrapper of SDL's surface on our queue
  wl_callback* frameEvent = nullptr;
  Uint32 frameAskedAt = 0;
};
Watch watch;

int OnXConnectionLost(Display* display) {
  char reason[160];
  std::snprintf(reason, sizeof reason, "the X server %s ended or closed the connection",
                DisplayString(display));
  DisplayLost(reason);
}

// Xlib's own handler of a refused request (and SDL's, which ends in it)
// prints several lines and exits; the request SDL makes after another
// client destroyed the window is the usual one.
int OnXError(Display* display, XErrorEvent* error) {
  char reason[200];
  if ((error->error_code == BadWindow || error->error_code == BadDrawable) &&
      error->resourceid == watch.x11Window) {
    std::snprintf(reason, sizeof reason, "another X client destroyed the window");
  } else {
    char text[96] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::snprintf(reason, sizeof reason, "the X server refused request %u.%u: %s",
                  static_cast<unsigned>(error->request_code),
                  static_cast<unsigned>(error->minor_code), text);
  }
  DisplayLost(reason);
}

void OnFrameEvent(void*, wl_callback* callback, std::uint32_t) {
  wl_callback_destroy(callback);
  if (callback == watch.frameEvent) watch.frameEvent = nullptr;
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

// SDL reads every X event and drops those it has no use for; each one is
// offered as a window-system event first, which this takes where SDL would
// queue it, and keeps out of the queue.
int TakeVisibilityEvent(void*, SDL_Event* event) {
  if (event->type != SDL_SYSWMEVENT) return 1;
  const SDL_SysWMmsg* message = event->syswm.msg;
  if (message != nullptr && message->subsystem == SDL_SYSWM_X11) {
    const XEvent& x = message->msg.x11.event;
    if (x.type == VisibilityNotify && x.xvisibility.window == watch.x11Window) {
      watch.fullyCovered = x.xvisibility.state == VisibilityFullyObscured;
    }
  }
  return 0;
}

}  // namespace

void WatchDisplay(SDL_Window* window) {
  watch = Watch{};
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) return;
  if (info.subsystem == SDL_SYSWM_X11 && info.info.x11.display != nullptr) {
    watch.x11 = info.info.x11.display;
    watch.x11Window = info.info.x11.window;
    watch.previousIoHandler = XSetIOErrorHandler(OnXConnectionLost);
    watch.previousErrorHandler = XSetErrorHandler(OnXError);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(watch.x11, watch.x11Window, &attributes) != 0) {
      XSelectInput(watch.x11, watch.x11Window, attributes.your_event_mask | VisibilityChangeMask);
    }
    SDL_SetEventFilter(TakeVisibilityEvent, nullptr);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  } else if (info.subsystem == SDL_SYSWM_WAYLAND && info.info.wl.display != nullptr &&
             info.info.wl.surface != nullptr) {
    watch.wayland = info.info.wl.display;
    watch.queue = wl_display_create_queue(watch.wayland);
    watch.surface = static_cast<wl_surface*>(wl_proxy_create_wrapper(info.info.wl.surface));
    if (watch.queue == nullptr || watch.surface == nullptr) {
      // Without its own frame events the window counts as always in sight.
      if (watch.surface != nullptr) wl_proxy_wrapper_destroy(watch.surface);
      if (watch.queue != nullptr) wl_event_queue_destroy(watch.queue);
      watch.surface = nullptr;
      watch.queue = nullptr;
      return;
    }
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(watch.surface), watch.queue);
  }
}

void UnwatchDisplay() {
  if (watch.x11 != nullptr) {
    SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
    SDL_SetEventFilter(nullptr, nullptr);
    XSetIOErrorHandler(watch.previousIoHandler);
    XSetErrorHandler(watch.previousErrorHandler);
  }
  if (watch.frameEvent != nullptr) wl_callback_destroy(watch.frameEvent);
  if (watch.surface != nullptr) wl_proxy_wrapper_destroy(watch.surface);
  if (watch.queue != nullptr) wl_event_queue_destroy(watch.queue);
  watch = Watch{};
}

bool WatchingWayland() {
  return watch.wayland != nullptr;
}

void CheckWayland() {
  if (watch.wayland != nullptr) {
    // SDL's pump has read whatever arrived, our queue's share included.
    if (watch.queue != nullptr) wl_display_dispatch_queue_pending(watch.wayland, watch.queue);
    if (int error = wl_display_get_error(watch.wayland); error != 0) WaylandLost(error);
  }
}

bool WaylandInputWaiting() {
  if (watch.wayland == nullptr || wl_display_get_error(watch.wayland) != 0) return false;
  pollfd connection{wl_display_get_fd(watch.wayland), POLLIN, 0};
  return poll(&connection, 1, 0) > 0 && (connection.revents & POLLIN) != 0;
}

// A compositor cuts off a client whose socket it cannot write to: in a
// flood of pointer motion that takes some tens of milliseconds unread, about
// a frame's sleep. So the sleep reads the connection as bytes arrive; SDL's
// next pump dispatches them.
void SleepServingWayland(std::int64_t deadlineNs) {
  if (watch.wayland == nullptr || watch.queue == nullptr) {
    swap_pacing::SleepUntilNs(deadlineNs);
    return;
  }
  for (std::int64_t now = swap_pacing::NowNs(); now < deadlineNs; now = swap_pacing::NowNs()) {
    if (wl_display_prepare_read_queue(watch.wayland, watch.queue) != 0) {
      wl_display_dispatch_queue_pending(watch.wayland, watch.queue);
      continue;
    }
    wl_display_flush(watch.wayland);
    const std::int64_t left = deadlineNs - now;
    const timespec timeout{static_cast<time_t>(left / swap_pacing::NsPerSecond),
                           static_cast<long>(left % swap_pacing::NsPerSecond)};
    pollfd connection{wl_display_get_fd(watch.wayland), POLLIN, 0};
    const int ready = ppoll(&connection, 1, &timeout, nullptr);
    if (ready > 0) {
      wl_display_read_events(watch.wayland);
    } else {
      wl_display_cancel_read(watch.wayland);
      if (ready < 0 && errno != EINTR) {
        swap_pacing::SleepUntilNs(deadlineNs);
        return;
      }
    }
    if (int error = wl_display_get_error(watch.wayland); error != 0) WaylandLost(error);
  }
}

void BeforeSwap() {
  if (watch.wayland == nullptr) return;
  if (int error = wl_display_get_error(watch.wayland); error != 0) WaylandLost(error);
  // Asked with the frame this swap commits; one at a time, so that its
  // lateness measures how long the compositor has not shown the window.
  if (watch.surface != nullptr && watch.frameEvent == nullptr) {
    watch.frameEvent = wl_surface_frame(watch.surface);
    if (watch.frameEvent != nullptr) {
      wl_callback_add_listener(watch.frameEvent, &FrameListener, nullptr);
      watch.frameAskedAt = SDL_GetTicks();
    }
  }
}

bool WindowInSight(SDL_Window* window) {
  if ((SDL_GetWindowFlags(window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0) return false;
  if (watch.fullyCovered) return false;
  return watch.frameEvent == nullptr ||
         !SDL_TICKS_PASSED(SDL_GetTicks(), watch.frameAskedAt + FrameEventOverdueMs);
}

}  // namespace platform_internal
