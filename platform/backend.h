// The one interface between the platform's shared logic (services, message
// queue, key marks, pointer, sprites, quads and their batch, the present-skip
// decision) and what stands behind it: a table of functions, one per device
// operation, with two implementations.
//
//   RealBackend   SDL2 window and events, OpenGL 3.3 core (platform/real/)
//   NullBackend   no window and no GL: the scripted clock, input and window
//                 events, and the quad recorder (platform/null/, driven
//                 through platform/null/null_backend.h)
//
// SelectRealMode / SelectHeadlessMode pick one for the next
// InitRuntimeServices, which fixes it for the running services; the shared
// files call whichever runs and never ask which one it is. Nothing outside
// platform/ includes this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "platform/damage.h"
#include "platform/platform.h"
#include "platform/present_choice.h"

namespace platform_internal {

// How frames reach the window: PresentPath (platform/present_choice.h).
// Each path's name, by its value: what BB_PRESENT and HeadlessSetPresentPath
// take and PresentPathName reports.
inline constexpr const char* PresentPathNames[] = {"whole", "copy", "picture", "swap"};
inline const char* PathName(PresentPath path) {
  return PresentPathNames[static_cast<int>(path)];
}
// The path of that name; false, `path` untouched, when none has it.
inline bool PathNamed(const char* name, PresentPath& path) {
  for (int i = 0; name != nullptr && i < static_cast<int>(std::size(PresentPathNames)); ++i) {
    if (std::strcmp(name, PresentPathNames[i]) == 0) {
      path = static_cast<PresentPath>(i);
      return true;
    }
  }
  return false;
}

// Every entry is set in both tables. A failing entry returns false (or 0)
// with the reason set through SetError.
struct Backend {
  // Services and the window. The shared logic calls them in service order:
  // start before anything, openWindow before the screen, stop last.
  bool (*start)();  // base services (the real one: SDL without subsystems)
  void (*stop)();
  bool (*openWindow)(int x, int y, int width, int height, const char* title);
  void (*closeWindow)();
  std::intptr_t (*windowHandle)();  // non-zero while window 0 is open
  // Called while the window is open, by PollKeyboard, PollMouse and
  // NextWindowEvent: moves what the window system sent into the message
  // queue and RawInput.
  void (*pumpEvents)();
  void (*setRelativeMouse)(
      bool on);  // cursor hidden and held while on; called while the window is open

  // The screen: the device ready to draw width x height at the screen's
  // place in the window. Everything below is called only while it is open.
  bool (*openScreen)(int width, int height);
  void (*closeScreen)();
  // (Re)fills texture `texture`, 0 for a new one, with width x height RGBA8
  // pixels, rows top first; returns its non-zero name.
  std::uint32_t (*uploadTexture)(std::uint32_t texture, int width, int height,
                                 const std::uint8_t* rgba);
  void (*deleteTexture)(std::uint32_t texture);
  // Draws steps [from, to) where the present path has frames drawn (the
  // window's back buffer, or the picture path's texture); from 0 into the
  // back buffer also blackens whatever of the drawable lies outside the
  // screen. One draw call per stretch of quads.
  void (*drawSteps)(const QuadVertex* vertices, std::size_t quadCount, const FrameStep* steps,
                    std::size_t from, std::size_t to);
  // Draws all steps of a frame, but only inside the damage's rectangles (each
  // one cleared by the frame's clear, then only the quads that touch it);
  // called only on a path that keeps what was presented (presentPath).
  void (*drawDamage)(const QuadVertex* vertices, std::size_t quadCount, const FrameStep* steps,
                     std::size_t stepCount, const Damage& damage);
  // The screen as it stands, RGBA8 rows top first: the frame under way where
  // one was drawn since the last present; else what the last present left
  // where frames are drawn, which is what was presented on the copy path and
  // on a single-buffered window (the tests'), and undefined after a swap
  // elsewhere. False when the backend has none.
  bool (*readScreen)(std::uint8_t* rgba);
  // A quad joined the frame, as the device will get it (DisplayQuad): the
  // null backend's recorder keeps it; the real one waits for drawSteps.
  void (*quadQueued)(const QuadVertex* vertices, int sprite, int blendSrc, int blendDst);
  // How frames reach the window, fixed while the screen is open; on the copy
  // and picture paths what was presented stays where frames are drawn, so a
  // frame need only be drawn and presented where it differs.
  PresentPath (*presentPath)();
  // How old what frames are drawn into is, asked before each present draws:
  // 1 the frame on screen (copy, picture), N the frame presented N - 1
  // presents before it (the swap path, by the back buffer's age), 0 nothing
  // defined (whole; the swap path where the stack does not tell).
  int (*backBufferAge)();
  // Shows the drawn frame on the next refresh deadline: the damage's
  // rectangles where the path presents part of a window, else the whole;
  // returns the pixels handed to the window system.
  std::uint64_t (*presentPaced)(const Damage& damage);
  void (*waitPaced)();   // waits for that deadline without presenting (the frame is on screen)
  void (*presentNow)();  // shows what was drawn at once, whole (a repaint)
  // False while nobody can see the window (unmapped, minimised, fully
  // covered, or not shown by the compositor): presents then draw and show
  // nothing, only keep the pace, and the window gets the whole frame once
  // it is back.
  bool (*windowShown)();

  // Time, read with or without services running.
  Tick (*tickCount)();
};

extern const Backend RealBackend;
extern const Backend NullBackend;

}  // namespace platform_internal
