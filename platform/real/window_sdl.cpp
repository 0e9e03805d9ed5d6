// The SDL window and its GL context, and the event pump (window messages,
// focus, keys, relative mouse motion) that feeds the message queue and the
// raw input.
#include <SDL.h>

#include "platform/real/sdl.h"

namespace platform_internal {
namespace {

bool WindowFocused() {
  return sdl.window != nullptr && (SDL_GetWindowFlags(sdl.window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void HandleWindowEvent(const SDL_WindowEvent& e) {
  switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
      PushMessage(WindowMessage::Close);
      return;
    case SDL_WINDOWEVENT_EXPOSED:
      RepaintWindow();
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      // What is on screen no longer fits the window: all of it again, at
      // the new size (a larger window black around the screen).
      PresentNextWhole();
      break;
    default:
      break;
  }
  PushMessage(WindowMessage::Other);
}

}  // namespace

bool SdlInitBase() {
  const char* waylandOnlyFailure = ChooseVideoDrivers();
  PrepareMesaEnvironment();
  // Ctrl+C in a terminal ends the process as usual instead of becoming a
  // quit event that nothing acts on.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(0) != 0) {
    SetError("cannot start SDL: %s", SDL_GetError());
    return false;
  }
  sdl = Sdl{};
  sdl.base = true;
  sdl.waylandOnlyFailure = waylandOnlyFailure;
  return true;
}

void SdlQuitBase() {
  if (!sdl.base) return;
  SDL_Quit();
  sdl = Sdl{};
}

bool SdlOpenWindow(int x, int y, int width, int height, const char* title) {
  if (!sdl.video) {
    if (sdl.waylandOnlyFailure != nullptr) {
      SetError("no display: wayland: %s, where the socket %s would be", sdl.waylandOnlyFailure,
               WaylandDisplayName().c_str());
      return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      SetError("no display: %s (tried %s)", SDL_GetError(), DisplaysTried().c_str());
      return false;
    }
    sdl.video = true;
  }
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  ArmCreationTrap();
  sdl.window = SDL_CreateWindow(title, x, y, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  const char* failure = DisarmCreationTrap(sdl.window, sdl.window ? nullptr : SDL_GetError());
  if (failure != nullptr) {
    SetError("cannot create the window: %s", failure);
    if (sdl.window != nullptr) SDL_DestroyWindow(sdl.window);
    sdl.window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    sdl.video = false;
    return false;
  }
  SDL_SetWindowMinimumSize(sdl.window, width, height);
  SDL_SetWindowMaximumSize(sdl.window, width, height);
  WatchDisplay(sdl.window);
  return true;
}

void SdlCloseWindow() {
  if (sdl.relativeMouse) SdlSetRelativeMouse(false);
  UnwatchDisplay();
  if (sdl.window != nullptr) SDL_DestroyWindow(sdl.window);
  sdl.window = nullptr;
  if (sdl.video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  sdl.video = false;
}

std::intptr_t SdlWindowHandle() {
  return reinterpret_cast<std::intptr_t>(sdl.window);
}

bool SdlWindowShown() {
  return sdl.window != nullptr && WindowInSight(sdl.window);
}

void SdlPumpEvents() {
  RawInput& raw = Raw();
  PumpWayland();
  int sdlDx = 0, sdlDy = 0;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_WINDOWEVENT:
        HandleWindowEvent(e.window);
        break;
      case SDL_MOUSEMOTION:
        // In relative mode x, y are SDL's own idea of a position; only the
        // relative counts are the mouse's motion (on Wayland read apart).
        sdlDx += e.motion.xrel;
        sdlDy += e.motion.yrel;
        PushMessage(WindowMessage::Motion);
        break;
      case SDL_DISPLAYEVENT:
        // A compositor may put its own cursor back when an output comes or
        // goes (sway does): hidden again while the pointer is held.
        if (sdl.relativeMouse) SDL_SetCursor(nullptr);
        break;
      case SDL_MOUSEBUTTONUP:
        PushMessage(e.button.button == SDL_BUTTON_LEFT ? WindowMessage::LeftRelease
                                                       : WindowMessage::Other);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEWHEEL:
        PushMessage(WindowMessage::Other);
        break;
      default:
        // SDL_QUIT follows a window close request, which closes nothing, and
        // a lost Wayland connection, which CheckWayland finds; keys are read
        // from SDL's key state below.
        break;
    }
  }
  CheckWayland();
  int waylandDx = 0, waylandDy = 0;
  const bool waylandMotion = TakeWaylandMotion(waylandDx, waylandDy);
  if (sdl.relativeMouse) {
    raw.pendingDx += waylandMotion ? waylandDx : sdlDx;
    raw.pendingDy += waylandMotion ? waylandDy : sdlDy;
  }
  raw.focused = WindowFocused();
  if (raw.focused) {
    // SDL clears its key state when the focus leaves, so a key let go
    // meanwhile is up here once the focus is back.
    ReadPcKeys(raw.keys);
  }
}

void SdlSetRelativeMouse(bool on) {
  if (sdl.window == nullptr || on == sdl.relativeMouse) return;
  // Hides the cursor and keeps it inside the window while on.
  if (SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE) == 0) sdl.relativeMouse = on;
  int dx = 0, dy = 0;
  TakeWaylandMotion(dx, dy);  // motion made before is none of the pointer's
  if (!on) {
    Raw().pendingDx = 0;
    Raw().pendingDy = 0;
  }
}

bool SdlCreateGlContext() {
  if (sdl.window == nullptr) {
    SetError("no window");
    return false;
  }
  ArmCreationTrap();
  sdl.context = SDL_GL_CreateContext(sdl.window);
  const char* failure = DisarmCreationTrap(sdl.window, sdl.context ? nullptr : SDL_GetError());
  if (failure != nullptr) {
    SetError("cannot create an OpenGL 3.3 core context: %s", failure);
    if (sdl.context != nullptr) SDL_GL_DeleteContext(sdl.context);
    sdl.context = nullptr;
    return false;
  }
  if (SDL_GL_MakeCurrent(sdl.window, sdl.context) != 0) {
    SetError("cannot use the OpenGL context: %s", SDL_GetError());
    SDL_GL_DeleteContext(sdl.context);
    sdl.context = nullptr;
    return false;
  }
  sdl.pacing = StartPacing(sdl.window, FramePacing::Retrace);
  return true;
}

void SdlPaceFrames(FramePacing pacing) {
  if (sdl.window != nullptr) sdl.pacing = StartPacing(sdl.window, pacing);
}

void SdlDestroyGlContext() {
  if (sdl.context != nullptr) {
    SDL_GL_MakeCurrent(sdl.window, nullptr);
    SDL_GL_DeleteContext(sdl.context);
  }
  sdl.context = nullptr;
}

void SdlDrawableSize(int& width, int& height) {
  width = height = 0;
  if (sdl.window != nullptr) SDL_GL_GetDrawableSize(sdl.window, &width, &height);
}

std::uint64_t SdlDrawablePixels() {
  int width = 0, height = 0;
  SdlDrawableSize(width, height);
  return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
}

}  // namespace platform_internal
