// Which of SDL's video drivers the window may come from. SDL is told through
// its hint, or, where the user named a list, by rewriting SDL_VIDEODRIVER in
// the environment without the Wayland that cannot be reached.
#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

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

// Where libwayland looks for the compositor: WAYLAND_DISPLAY (wayland-0
// when unset) under XDG_RUNTIME_DIR unless it is a path itself.
std::string WaylandSocket() {
  std::string name = WaylandDisplayName();
  if (name[0] == '/') return name;
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  return std::string(dir != nullptr ? dir : "") + "/" + name;
}

// SDL_VIDEODRIVER's comma-separated names, empty ones left out.
std::vector<std::string> DriverList(const char* list) {
  std::vector<std::string> drivers;
  std::string entry;
  for (const char* c = list;; ++c) {
    if (*c != ',' && *c != '\0') {
      entry += *c;
      continue;
    }
    if (!entry.empty()) drivers.push_back(entry);
    entry.clear();
    if (*c == '\0') return drivers;
  }
}

std::string DriverTarget(const std::string& driver) {
  if (SDL_strcasecmp(driver.c_str(), "x11") == 0) {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && display[0] != '\0' ? std::string("the X display ") + display
                                                    : "X11 with DISPLAY not set";
  }
  if (SDL_strcasecmp(driver.c_str(), "wayland") == 0) {
    const char* fd = std::getenv("WAYLAND_SOCKET");
    return fd != nullptr ? std::string("the Wayland connection on descriptor ") + fd
                         : "the Wayland socket " + WaylandSocket();
  }
  return "SDL's " + driver + " driver";
}

}  // namespace

std::string DisplaysTried() {
  // SDL reads the variable before the hint that ChooseVideoDrivers set.
  const char* list = std::getenv("SDL_VIDEODRIVER");
  if (list == nullptr) list = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  std::string tried;
  for (const std::string& driver : DriverList(list != nullptr ? list : "x11")) {
    tried += (tried.empty() ? "" : " and ") + DriverTarget(driver);
  }
  return tried;
}

std::string WaylandDisplayName() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  return name != nullptr && name[0] != '\0' ? name : "wayland-0";
}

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
  std::string kept;
  for (const std::string& driver : DriverList(named)) {
    if (SDL_strcasecmp(driver.c_str(), "wayland") != 0) kept += (kept.empty() ? "" : ",") + driver;
  }
  if (kept == named) return nullptr;
  if (kept.empty()) return unreachable;
  setenv("SDL_VIDEODRIVER", kept.c_str(), 1);
  return nullptr;
}

}  // namespace platform_internal
