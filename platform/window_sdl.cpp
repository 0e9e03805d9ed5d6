// Everything the platform asks of SDL2: the video subsystem, the window and
// its GL context, the event pump (window messages, focus, keys, relative
// mouse motion) and the paced buffer swap.
#include <SDL.h>
#include <time.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/backend_real.h"

namespace platform_internal {
namespace {

// SDL scancode -> PC set-1 scan code as DirectInput numbers them (extended
// keys are 0x80 | their code after the 0xE0 prefix).
struct ScanCodeRow {
  SDL_Scancode sdl;
  std::uint8_t pc;
};
constexpr ScanCodeRow ScanCodeTable[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},          // Escape
    {SDL_SCANCODE_1, 0x02},               // 1
    {SDL_SCANCODE_2, 0x03},               // 2
    {SDL_SCANCODE_3, 0x04},               // 3
    {SDL_SCANCODE_4, 0x05},               // 4
    {SDL_SCANCODE_5, 0x06},               // 5
    {SDL_SCANCODE_6, 0x07},               // 6
    {SDL_SCANCODE_7, 0x08},               // 7
    {SDL_SCANCODE_8, 0x09},               // 8
    {SDL_SCANCODE_9, 0x0A},               // 9
    {SDL_SCANCODE_0, 0x0B},               // 0
    {SDL_SCANCODE_MINUS, 0x0C},           // - _
    {SDL_SCANCODE_EQUALS, 0x0D},          // = +
    {SDL_SCANCODE_BACKSPACE, 0x0E},       // Backspace
    {SDL_SCANCODE_TAB, 0x0F},             // Tab
    {SDL_SCANCODE_Q, 0x10},               // Q
    {SDL_SCANCODE_W, 0x11},               // W
    {SDL_SCANCODE_E, 0x12},               // E
    {SDL_SCANCODE_R, 0x13},               // R
    {SDL_SCANCODE_T, 0x14},               // T
    {SDL_SCANCODE_Y, 0x15},               // Y
    {SDL_SCANCODE_U, 0x16},               // U
    {SDL_SCANCODE_I, 0x17},               // I
    {SDL_SCANCODE_O, 0x18},               // O
    {SDL_SCANCODE_P, 0x19},               // P
    {SDL_SCANCODE_LEFTBRACKET, 0x1A},     // [ {
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B},    // ] }
    {SDL_SCANCODE_RETURN, 0x1C},          // Return
    {SDL_SCANCODE_LCTRL, 0x1D},           // Left Control
    {SDL_SCANCODE_A, 0x1E},               // A
    {SDL_SCANCODE_S, 0x1F},               // S
    {SDL_SCANCODE_D, 0x20},               // D
    {SDL_SCANCODE_F, 0x21},               // F
    {SDL_SCANCODE_G, 0x22},               // G
    {SDL_SCANCODE_H, 0x23},               // H
    {SDL_SCANCODE_J, 0x24},               // J
    {SDL_SCANCODE_K, 0x25},               // K
    {SDL_SCANCODE_L, 0x26},               // L
    {SDL_SCANCODE_SEMICOLON, 0x27},       // ; :
    {SDL_SCANCODE_APOSTROPHE, 0x28},      // ' "
    {SDL_SCANCODE_GRAVE, 0x29},           // ` ~
    {SDL_SCANCODE_LSHIFT, 0x2A},          // Left Shift
    {SDL_SCANCODE_BACKSLASH, 0x2B},       // \ |
    {SDL_SCANCODE_Z, 0x2C},               // Z
    {SDL_SCANCODE_X, 0x2D},               // X
    {SDL_SCANCODE_C, 0x2E},               // C
    {SDL_SCANCODE_V, 0x2F},               // V
    {SDL_SCANCODE_B, 0x30},               // B
    {SDL_SCANCODE_N, 0x31},               // N
    {SDL_SCANCODE_M, 0x32},               // M
    {SDL_SCANCODE_COMMA, 0x33},           // , <
    {SDL_SCANCODE_PERIOD, 0x34},          // . >
    {SDL_SCANCODE_SLASH, 0x35},           // / ?
    {SDL_SCANCODE_RSHIFT, 0x36},          // Right Shift
    {SDL_SCANCODE_KP_MULTIPLY, 0x37},     // Keypad *
    {SDL_SCANCODE_LALT, 0x38},            // Left Alt
    {SDL_SCANCODE_SPACE, 0x39},           // Space
    {SDL_SCANCODE_CAPSLOCK, 0x3A},        // Caps Lock
    {SDL_SCANCODE_F1, 0x3B},              // F1
    {SDL_SCANCODE_F2, 0x3C},              // F2
    {SDL_SCANCODE_F3, 0x3D},              // F3
    {SDL_SCANCODE_F4, 0x3E},              // F4
    {SDL_SCANCODE_F5, 0x3F},              // F5
    {SDL_SCANCODE_F6, 0x40},              // F6
    {SDL_SCANCODE_F7, 0x41},              // F7
    {SDL_SCANCODE_F8, 0x42},              // F8
    {SDL_SCANCODE_F9, 0x43},              // F9
    {SDL_SCANCODE_F10, 0x44},             // F10
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},    // Num Lock
    {SDL_SCANCODE_SCROLLLOCK, 0x46},      // Scroll Lock
    {SDL_SCANCODE_KP_7, 0x47},            // Keypad 7
    {SDL_SCANCODE_KP_8, 0x48},            // Keypad 8
    {SDL_SCANCODE_KP_9, 0x49},            // Keypad 9
    {SDL_SCANCODE_KP_MINUS, 0x4A},        // Keypad -
    {SDL_SCANCODE_KP_4, 0x4B},            // Keypad 4
    {SDL_SCANCODE_KP_5, 0x4C},            // Keypad 5
    {SDL_SCANCODE_KP_6, 0x4D},            // Keypad 6
    {SDL_SCANCODE_KP_PLUS, 0x4E},         // Keypad +
    {SDL_SCANCODE_KP_1, 0x4F},            // Keypad 1
    {SDL_SCANCODE_KP_2, 0x50},            // Keypad 2
    {SDL_SCANCODE_KP_3, 0x51},            // Keypad 3
    {SDL_SCANCODE_KP_0, 0x52},            // Keypad 0
    {SDL_SCANCODE_KP_PERIOD, 0x53},       // Keypad .
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56},  // < > beside Left Shift (102-key)
    {SDL_SCANCODE_F11, 0x57},             // F11
    {SDL_SCANCODE_F12, 0x58},             // F12
    {SDL_SCANCODE_F13, 0x64},             // F13
    {SDL_SCANCODE_F14, 0x65},             // F14
    {SDL_SCANCODE_F15, 0x66},             // F15
    {SDL_SCANCODE_INTERNATIONAL2, 0x70},  // Kana
    {SDL_SCANCODE_INTERNATIONAL1, 0x73},  // Ro (/ ? on Brazilian keyboards)
    {SDL_SCANCODE_INTERNATIONAL4, 0x79},  // Convert
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B},  // No Convert
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D},  // Yen
    {SDL_SCANCODE_KP_EQUALS, 0x8D},       // Keypad =
    {SDL_SCANCODE_AUDIOPREV, 0x90},       // Previous Track
    {SDL_SCANCODE_AUDIONEXT, 0x99},       // Next Track
    {SDL_SCANCODE_KP_ENTER, 0x9C},        // Keypad Enter
    {SDL_SCANCODE_RCTRL, 0x9D},           // Right Control
    {SDL_SCANCODE_MUTE, 0xA0},            // Mute
    {SDL_SCANCODE_CALCULATOR, 0xA1},      // Calculator
    {SDL_SCANCODE_AUDIOPLAY, 0xA2},       // Play / Pause
    {SDL_SCANCODE_AUDIOSTOP, 0xA4},       // Media Stop
    {SDL_SCANCODE_VOLUMEDOWN, 0xAE},      // Volume Down
    {SDL_SCANCODE_VOLUMEUP, 0xB0},        // Volume Up
    {SDL_SCANCODE_AC_HOME, 0xB2},         // Web Home
    {SDL_SCANCODE_KP_COMMA, 0xB3},        // Keypad , (NEC PC-98)
    {SDL_SCANCODE_KP_DIVIDE, 0xB5},       // Keypad /
    {SDL_SCANCODE_PRINTSCREEN, 0xB7},     // Print Screen / SysRq
    {SDL_SCANCODE_RALT, 0xB8},            // Right Alt (AltGr)
    {SDL_SCANCODE_PAUSE, 0xC5},           // Pause
    {SDL_SCANCODE_HOME, 0xC7},            // Home
    {SDL_SCANCODE_UP, 0xC8},              // Up Arrow
    {SDL_SCANCODE_PAGEUP, 0xC9},          // Page Up
    {SDL_SCANCODE_LEFT, 0xCB},            // Left Arrow
    {SDL_SCANCODE_RIGHT, 0xCD},           // Right Arrow
    {SDL_SCANCODE_END, 0xCF},             // End
    {SDL_SCANCODE_DOWN, 0xD0},            // Down Arrow
    {SDL_SCANCODE_PAGEDOWN, 0xD1},        // Page Down
    {SDL_SCANCODE_INSERT, 0xD2},          // Insert
    {SDL_SCANCODE_DELETE, 0xD3},          // Delete
    {SDL_SCANCODE_LGUI, 0xDB},            // Left Windows
    {SDL_SCANCODE_RGUI, 0xDC},            // Right Windows
    {SDL_SCANCODE_APPLICATION, 0xDD},     // Application (menu)
    {SDL_SCANCODE_POWER, 0xDE},           // System Power
    {SDL_SCANCODE_SLEEP, 0xDF},           // System Sleep
    {SDL_SCANCODE_AC_SEARCH, 0xE5},       // Web Search
    {SDL_SCANCODE_AC_BOOKMARKS, 0xE6},    // Web Favorites
    {SDL_SCANCODE_AC_REFRESH, 0xE7},      // Web Refresh
    {SDL_SCANCODE_AC_STOP, 0xE8},         // Web Stop
    {SDL_SCANCODE_AC_FORWARD, 0xE9},      // Web Forward
    {SDL_SCANCODE_AC_BACK, 0xEA},         // Web Back
    {SDL_SCANCODE_COMPUTER, 0xEB},        // My Computer
    {SDL_SCANCODE_MAIL, 0xEC},            // Mail
    {SDL_SCANCODE_MEDIASELECT, 0xED},     // Media Select
};

constexpr std::int64_t NsPerSecond = 1000000000;

std::int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * NsPerSecond + now.tv_nsec;
}

void SleepUntilNs(std::int64_t deadline) {
  timespec until{};
  until.tv_sec = static_cast<time_t>(deadline / NsPerSecond);
  until.tv_nsec = static_cast<long>(deadline % NsPerSecond);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

// Swaps that return at once (Xvfb, llvmpipe, a driver ignoring the swap
// interval) would let the loop spin; this many short intervals in a row
// switch to sleeping until the next refresh deadline.
constexpr int ShortSwapsBeforePacing = 8;

struct Pacing {
  bool sleeping = false;  // pace with absolute deadlines
  std::int64_t periodNs = NsPerSecond / 60;
  std::int64_t nextNs = 0;  // the next deadline, 0 before the first paced swap
  std::int64_t lastSwapNs = 0;
  int shortSwaps = 0;
  bool waited = false;  // the last pass waited without swapping
};
struct Sdl {
  bool base = false;
  bool video = false;
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool relativeMouse = false;
  Pacing pacing;
};
Sdl sdl;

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
    default:
      break;
  }
  PushMessage(WindowMessage::Other);
}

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

// Set when the only driver left to try is a Wayland compositor that cannot
// be reached: the window then fails with this reason.
const char* waylandOnlyFailure = nullptr;

void ChooseVideoDrivers() {
  waylandOnlyFailure = nullptr;
  const char* unreachable = WaylandUnreachable();
  const char* named = std::getenv("SDL_VIDEODRIVER");
  if (named == nullptr) {
    // Without a list SDL quietly falls back to its invisible offscreen driver
    // when no display answers. x11 first where both are announced (XWayland
    // included); Wayland natively where only a compositor is announced.
    const bool x11 = std::getenv("DISPLAY") != nullptr;
    const bool wayland = std::getenv("WAYLAND_DISPLAY") != nullptr;
    if (wayland && !x11 && unreachable != nullptr) waylandOnlyFailure = unreachable;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, wayland && unreachable == nullptr ? "x11,wayland" : "x11");
    return;
  }
  if (unreachable == nullptr) return;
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
  if (kept == named) return;
  if (kept.empty()) {
    waylandOnlyFailure = unreachable;
  } else {
    setenv("SDL_VIDEODRIVER", kept.c_str(), 1);
  }
}

}  // namespace

bool SdlInitBase() {
  ChooseVideoDrivers();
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
  return true;
}

void SdlQuitBase() {
  if (!sdl.base) return;
  SDL_Quit();
  sdl = Sdl{};
}

bool SdlOpenWindow(int x, int y, int width, int height, const char* title) {
  if (!sdl.video) {
    if (waylandOnlyFailure != nullptr) {
      SetError("no display: wayland: %s", waylandOnlyFailure);
      return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      SetError("no display: %s", SDL_GetError());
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
  return true;
}

void SdlCloseWindow() {
  if (sdl.relativeMouse) SdlSetRelativeMouse(false);
  if (sdl.window != nullptr) SDL_DestroyWindow(sdl.window);
  sdl.window = nullptr;
  if (sdl.video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  sdl.video = false;
}

std::intptr_t SdlWindowHandle() {
  return reinterpret_cast<std::intptr_t>(sdl.window);
}

void SdlPumpEvents() {
  RawInput& raw = Raw();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_WINDOWEVENT:
        HandleWindowEvent(e.window);
        break;
      case SDL_MOUSEMOTION:
        // In relative mode x, y are SDL's own idea of a position; only the
        // relative counts are the mouse's motion.
        if (sdl.relativeMouse) {
          raw.pendingDx += e.motion.xrel;
          raw.pendingDy += e.motion.yrel;
        }
        PushMessage(WindowMessage::Motion);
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
        // SDL_QUIT follows a window close request, which closes nothing;
        // keys are read from SDL's key state below.
        break;
    }
  }
  raw.focused = WindowFocused();
  if (raw.focused) {
    // SDL clears its key state when the focus leaves, so a key let go
    // meanwhile is up here once the focus is back.
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    for (const ScanCodeRow& row : ScanCodeTable) raw.keys[row.pc] = keys[row.sdl] ? 1 : 0;
  }
}

int PcScanCodeOf(int sdlScancode) {
  for (const ScanCodeRow& row : ScanCodeTable) {
    if (row.sdl == sdlScancode) return row.pc;
  }
  return 0;
}

void SdlSetRelativeMouse(bool on) {
  if (sdl.window == nullptr || on == sdl.relativeMouse) return;
  // Hides the cursor and keeps it inside the window while on.
  if (SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE) == 0) sdl.relativeMouse = on;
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
  Pacing pacing;
  SDL_DisplayMode mode{};
  int display = SDL_GetWindowDisplayIndex(sdl.window);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
    pacing.periodNs = NsPerSecond / mode.refresh_rate;
  }
  pacing.sleeping = SDL_GL_SetSwapInterval(1) != 0;
  sdl.pacing = pacing;
  return true;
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

void SdlSwapNow() {
  if (sdl.window != nullptr) SDL_GL_SwapWindow(sdl.window);
}

namespace {

// Sleeps until the deadline after the last one; far behind after a stall it
// starts afresh rather than rush the missed frames.
void SleepToNextDeadline(Pacing& p) {
  const std::int64_t now = NowNs();
  // The first frame is shown at once; the deadlines run from it.
  p.nextNs = p.nextNs == 0 ? now : p.nextNs + p.periodNs;
  if (now - p.nextNs > p.periodNs) {
    p.nextNs = now;
  } else if (p.nextNs > now) {
    SleepUntilNs(p.nextNs);
  }
}

}  // namespace

void SdlSwapPaced() {
  if (sdl.window == nullptr) return;
  Pacing& p = sdl.pacing;
  // After a pass without a swap, a swap that blocks until the refresh may
  // return at once (Wayland's throttle waits on the previous frame, long
  // shown), so this pass keeps the deadline itself.
  const bool ownDeadline = p.sleeping || p.waited;
  if (ownDeadline) {
    // Rasterise the frame before the wait, not inside the swap after it, so
    // the swap itself lands on the deadline and the interval stays even.
    GlFinish();
    SleepToNextDeadline(p);
  }
  SDL_GL_SwapWindow(sdl.window);
  const std::int64_t now = NowNs();
  if (!p.sleeping) {
    // Swaps said to block are paced by them: their return is the deadline
    // that the next pass without a swap counts from.
    if (!p.waited) {
      bool isShort = p.lastSwapNs != 0 && now - p.lastSwapNs < p.periodNs / 2;
      p.shortSwaps = isShort ? p.shortSwaps + 1 : 0;
      if (p.shortSwaps >= ShortSwapsBeforePacing) p.sleeping = true;
    }
    if (!ownDeadline) p.nextNs = now;
  }
  p.lastSwapNs = now;
  p.waited = false;
}

void SdlWaitPaced() {
  if (sdl.window == nullptr) return;
  Pacing& p = sdl.pacing;
  SleepToNextDeadline(p);
  p.waited = true;
}

}  // namespace platform_internal
