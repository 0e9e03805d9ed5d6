// What SDL does not tell: whether the window system still holds the program
// at all, and whether anyone can see the window. The Wayland connection's
// side of both is in wayland_connection.cpp.
//
// Lost for good. Xlib finds a dead X connection inside whatever call it was
// making and then calls its I/O error handler, which must not return: Xlib
// ends the process if it does, and the connection is of no use any more. A
// request the server refuses because another client destroyed the window
// would end it in Xlib's default handler, several lines long; it ends here
// too. Any other refusal is survived: the display is still there.
//
// Out of sight. On X11 the window is unmapped or minimised (SDL's flags), or
// fully covered (the server's VisibilityNotify, which SDL neither asks for
// nor reports but as a window-system event); on Wayland, as its compositor's
// frame events tell.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdio>

#include "platform/real/sdl.h"

namespace platform_internal {
namespace {

struct Watch {
  Display* x11 = nullptr;
  Window x11Window = 0;
  XIOErrorHandler previousIoHandler = nullptr;
  XErrorHandler previousErrorHandler = nullptr;
  bool fullyCovered = false;
  int refusals = 0;  // requests refused since the last TakeXRefusals
};
Watch watch;

int OnXConnectionLost(Display* display) {
  char reason[160];
  std::snprintf(reason, sizeof reason, "the X server %s ended or closed the connection",
                DisplayString(display));
  DisplayLost(reason);
}

// A refused request ends the process only when it shows the window gone
// (another client destroyed it); any other is counted for the present that
// made it (TakeXRefusals) and survived. Xlib's own handler, and SDL's, which
// ends in it, would print several lines and exit.
int OnXError(Display*, XErrorEvent* error) {
  if ((error->error_code == BadWindow || error->error_code == BadDrawable) &&
      error->resourceid == watch.x11Window) {
    DisplayLost("another X client destroyed the window");
  }
  ++watch.refusals;
  return 0;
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
  const bool known = SDL_GetWindowWMInfo(window, &info) == SDL_TRUE;
  const bool wayland = known && info.subsystem == SDL_SYSWM_WAYLAND;
  WatchWayland(wayland ? info.info.wl.display : nullptr, wayland ? info.info.wl.surface : nullptr);
  if (known && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display != nullptr) {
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
  }
}

void UnwatchDisplay() {
  if (watch.x11 != nullptr) {
    SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
    SDL_SetEventFilter(nullptr, nullptr);
    XSetIOErrorHandler(watch.previousIoHandler);
    XSetErrorHandler(watch.previousErrorHandler);
  }
  UnwatchWayland();
  watch = Watch{};
}

int TakeXRefusals() {
  const int refusals = watch.refusals;
  watch.refusals = 0;
  return refusals;
}

bool WindowInSight(SDL_Window* window) {
  if ((SDL_GetWindowFlags(window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0) return false;
  if (watch.fullyCovered) return false;
  return WaylandShowsWindow();
}

}  // namespace platform_internal
