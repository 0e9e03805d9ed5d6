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

#include "platform/platform.h"

namespace platform_internal {

// One step of a frame: a clear (quadCount 0) or a stretch of quads drawn
// with one texture and one blend pair. No padding, so that two frames
// compare byte for byte.
struct FrameStep {
  std::size_t firstQuad, quadCount;
  std::uint64_t generation;  // of the texture's contents when the step was recorded
  int sprite;
  std::uint32_t texture;  // the sprite's texture name when the step was recorded
  int blendSrc, blendDst;
  std::uint32_t clearColour;
  std::uint32_t padding;  // always 0
};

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
  // Draws steps [from, to) into the window's back buffer; from 0 also
  // blackens whatever of the drawable lies outside the screen. One draw call
  // per stretch of quads.
  void (*drawSteps)(const QuadVertex* vertices, std::size_t quadCount, const FrameStep* steps,
                    std::size_t from, std::size_t to);
  // The screen's part of the back buffer, RGBA8 rows top first; false when
  // the backend has none.
  bool (*readScreen)(std::uint8_t* rgba);
  // A quad joined the frame, as the device will get it (DisplayQuad): the
  // null backend's recorder keeps it; the real one waits for drawSteps.
  void (*quadQueued)(const QuadVertex* vertices, int sprite, int blendSrc, int blendDst);
  void (*swapPaced)();  // shows the back buffer on the next refresh deadline
  void (*waitPaced)();  // waits for that deadline without swapping (the frame is on screen)
  void (*swapNow)();    // shows the back buffer at once (a repaint)

  // Time, read with or without services running.
  Tick (*tickCount)();
};

extern const Backend RealBackend;
extern const Backend NullBackend;

}  // namespace platform_internal
