// The real backend's two halves, for backend_real.cpp, which puts them
// behind the backend table: SDL2 (window_sdl.cpp, with video_driver.cpp,
// scan_codes.cpp, swap_pacing.cpp, display_watch.cpp and
// wayland_connection.cpp over the record in sdl.h) and OpenGL 3.3 core (the
// quad pipeline in renderer_gl.cpp, and the present paths over it), with the
// X error trap and the Mesa environment they need. Only the real backend's files include this.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/internal.h"

struct SDL_Window;

namespace platform_internal {

// ---------------------------------------------------------------------------
// SDL (window_sdl.cpp; the swaps in swap_pacing.cpp)
// ---------------------------------------------------------------------------

bool SdlInitBase();  // restricts the video drivers unless SDL_VIDEODRIVER is set
void SdlQuitBase();
bool SdlOpenWindow(int x, int y, int width, int height, const char* title);
void SdlCloseWindow();
std::intptr_t SdlWindowHandle();
void SdlPumpEvents();  // into the message queue and RawInput
void SdlSetRelativeMouse(bool on);
void SdlSwapPaced();  // swap on the next refresh deadline (sleeping to it when swaps do not block)
void SdlWaitPaced();  // wait for that deadline without swapping (the frame is on screen already)
void SdlSwapNow();    // swap without pacing (repainting an exposed window)
bool SdlWindowShown();      // false while the window is out of sight
bool SdlCreateGlContext();  // GL 3.3 core for the window, made current, paced by the retrace
void SdlPaceFrames(FramePacing pacing);  // the swaps paced so from now on (the screen's choice)
void SdlDestroyGlContext();
void SdlDrawableSize(int& width, int& height);
std::uint64_t SdlDrawablePixels();  // width x height of the drawable: what a swap shows
// Requests the X server refused since the last call, none of them a sign of
// a lost display (those end the process); the count starts again at 0
// (display_watch.cpp).
int TakeXRefusals();
int PcScanCodeOf(int sdlScancode);  // PC set-1 code of an SDL scancode, 0 when it has none

// Before SDL starts video: Mesa's threads, its own error lines and a shader
// cache turned off where its directory cannot take it (mesa_environment.cpp).
void PrepareMesaEnvironment();
// Around one SDL call that creates the window or its context
// (x_error_trap.cpp): an X error inside it is noted instead of ending the
// process, and other libraries' lines on standard error are held back.
// Disarm, given SDL's reason when the call failed, returns null when it
// succeeded without an X error (the held lines then go on to standard error);
// otherwise the reason to report, with the first held line, which is dropped.
void ArmCreationTrap();
const char* DisarmCreationTrap(SDL_Window* window, const char* sdlFailure);

// ---------------------------------------------------------------------------
// GL's quad pipeline (renderer_gl.cpp); only called while the screen is open
// ---------------------------------------------------------------------------

// Pipeline ready for a screen of that size, drawing into the window's back
// buffer, the screen's place in it black.
bool GlOpenScreen(int width, int height);
void GlCloseScreen();  // releases the pipeline
void GlFinish();       // waits until everything drawn so far is rasterised
std::uint32_t GlUploadTexture(std::uint32_t texture, int width, int height,
                              const std::uint8_t* rgba);  // (re)fills; returns the name
void GlDeleteTexture(std::uint32_t texture);
// Frames are drawn from now on into `framebuffer`, with its rows top first
// (the clip origin at the upper left) and the screen where the window has it
// (TargetRows); 0, as at the screen's opening, into the window's back
// buffer at the screen's place.
void GlDrawInto(std::uint32_t framebuffer);
// Draws steps [from, to) where frames are drawn; from 0 into the window also
// blackens whatever of the drawable lies outside the screen. One draw call
// per stretch of quads inside the screen, one for each other quad.
void GlDrawSteps(const QuadVertex* vertices, std::size_t quadCount, const FrameStep* steps,
                 std::size_t from, std::size_t to);
// Clears all the damage's rectangles to one opaque colour at once, in place
// of a scissored clear of each (a path's own, faster way).
using ClearRects = void (*)(std::uint32_t colour, const Damage& damage);
// Draws all steps of a frame where frames are drawn, but only inside the
// damage's rectangles: each one cleared by the frame's clear (through
// `clearRects` when given and the rectangles share no pixel), then each run
// of quads in the draw calls GlDrawSteps makes of it.
void GlDrawDamage(const QuadVertex* vertices, std::size_t quadCount, const FrameStep* steps,
                  std::size_t stepCount, const Damage& damage, ClearRects clearRects);
// The screen's place in the window's back buffer, RGBA8 rows top first.
bool GlReadWindow(std::uint8_t* rgba);
// Fills the scissored area of the bound framebuffer with an opaque colour,
// alpha kept out of every later draw.
void GlClearOpaque(std::uint32_t colour);
// Blackens what of the window's drawable lies outside the screen, if anything.
void GlBlackenAroundScreen();
// The drawable's size that the back buffer was last drawn at, which places
// everything drawn or copied into the window; whether the window's drawable
// still has it; and, before a frame is drawn into the window whole (or the
// picture shown), taking the window's size for it, the open path told first
// (PresentPathRow::resized).
void GlDrawableSize(int& width, int& height);
bool GlDrawableFollowed();
void GlFollowDrawable();
// A screen rectangle (rows top first) as GL's window coordinates: the
// screen's place added, rows counted up from the drawable's bottom.
ScreenRect WindowRows(const ScreenRect& r);
// The same in a framebuffer GlDrawInto draws into: the screen's place added,
// rows counted down from its top.
ScreenRect TargetRows(const ScreenRect& r);

// ---------------------------------------------------------------------------
// The present paths: one row each (present_copy.cpp, present_picture.cpp,
// present_whole.cpp, present_swap.cpp); the choice among them and the open
// one (present_path.cpp). A new path is a file with its row, a PresentPath
// and its name (platform/backend.h), and its row in the choice
// (platform/present_choice.cpp).
// ---------------------------------------------------------------------------

struct PresentPathRow {
  PresentPath path;
  // Whether the stack under the current context offers the path; makes nothing.
  bool (*offered)();
  // Makes what the path needs for a screen of that size, once the pipeline
  // is ready; false, with nothing left made, where it cannot.
  bool (*open)(int width, int height);
  void (*close)();  // releases what open made
  // Backend::drawDamage, Backend::presentPaced, Backend::presentNow (a
  // repaint after an expose) and Backend::readScreen on this path.
  void (*drawDamage)(const QuadVertex* vertices, std::size_t quadCount, const FrameStep* steps,
                     std::size_t stepCount, const Damage& damage);
  std::uint64_t (*present)(const Damage& damage);
  void (*repaint)();
  bool (*readBack)(std::uint8_t* rgba);
  int (*backBufferAge)();  // Backend::backBufferAge on this path
  // The window's drawable has a new size, and a frame is about to be drawn
  // at it (GlFollowDrawable).
  void (*resized)();
  // A request of its present or repaint was refused, the window still
  // there: the frame presented whole by a swap, where the path can.
  void (*refused)();
};
// A row's resized or refused where the path's swaps take the window's size
// and a refused swap leaves nothing to show again (the next present is
// whole); its close where its open made nothing.
inline void NothingToDo() {}
// Row pieces of the paths that draw straight into the window's back buffer
// and swap it: offered on every stack, nothing to make at opening; the damage
// drawn by scissored clears; the back buffer swapped on the deadline.
inline bool OfferedEverywhere() {
  return true;
}
inline bool OpenNothing(int, int) {
  return true;
}
inline void DrawDamageIntoBackBuffer(const QuadVertex* vertices, std::size_t quadCount,
                                     const FrameStep* steps, std::size_t stepCount,
                                     const Damage& damage) {
  GlDrawDamage(vertices, quadCount, steps, stepCount, damage, nullptr);
}
inline std::uint64_t SwapPaced(const Damage&) {
  SdlSwapPaced();
  return SdlDrawablePixels();
}
extern const PresentPathRow CopyPath, PicturePath, WholePath, SwapPath;
// Where the swap path learns its back buffer's age, as chosen with it
// (present_swap.cpp); set before it opens.
void LearnBackBufferAge(BackBufferAge age);

// Once GlOpenScreen has made the pipeline, opens the path for the context
// current now, as ChoosePresent (platform/present_choice.h) chooses from the
// renderer and what the window system offers, BB_PRESENT included; where
// that path does not open, the choice again without it, the whole path
// last. Paces the swaps as the choice says. False, path and pipeline
// released, when GL failed meanwhile.
bool OpenPresentPath(int width, int height);
void ClosePresentPath();  // the open path's close, before GlCloseScreen
// The open path's row (the whole path's while none is open).
const PresentPathRow& OpenPath();
// Closes the open path and opens the whole one in its place, for the rest
// of the screen's life.
void DropToWholePath();

}  // namespace platform_internal
