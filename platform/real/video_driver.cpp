// Which of SDL's video drivers the window may come from. SDL is told through
// its hint, or, where the user named a list, by rewriting SDL_VIDEODRIVER in
// the environment without the Wayland that cannot be reached.
#include <SDL.h>

#include <cstdlib>
#include <string>

#include "platform/real/sdl.h"

namespace platform_internal {
namespace {

// libwayland prints a line of its own to standard error when it has nowhere
// to look for a compositor's socket; why that is so, found out before SDL
// asks it, or null.
const char* WaylandUnreachable() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (std::getenv("WAYLAND_SOCKET") != nullptr || (name != nullptr && name[0] == '/')) {
    return nullptr;
  }
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  return dir == nullptr || dir[0] != '/' ? "XDG_RUNTIME_DIR is not set" : nullptr;
}

}  // namespace

const char* ChooseVideoDrivers() {
  const char* unreachable = WaylandUnreachable();
  const char* named = std::getenv("SDL_VIDEODRIVER");
  if (named == nullptr) {
    // Without a list SDL quietly falls back to its invisible offscreen driver
    // when no display answers. x11 first where both are announced (XWayland
    // included); Wayland natively where only a compositor is announced.
    const bool x11 = std::getenv("DISPLAY") != nullptr;
    const bool wayland = std::getenv("WAYLAND_DISPLAY") != nullptr;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, wayland && unreachable == nullptr ? "x11,wayland" : "x11");
    return wayland && !x11 && unreachable != nullptr ? unreachable : nullptr;
  }
  if (unreachable == nullptr) return nullptr;
  // A list the user named, less a Wayland that cannot be reached.
  std::string kept, entry;
  for (const char* c = named;; ++c) {
    if (*c != ',' && *c != '\0') {
      entry += *c;
      continue;
    }
    if (!entry.empty() && SDL_strcasecmp(entry.c_str(), "wayland") != 0) {
      kept += (kept.empty() ? "" : ",") + entry;
    }
    entry.clear();
    if (*c == '\0') break;
  }
  if (kept == named) return nullptr;
  if (kept.empty()) return unreachable;
  setenv("SDL_VIDEODRIVER", kept.c_str(), 1);
  return nullptr;
}

}  // namespace platform_internal
