// How frames reach the window and what paces the frame loop, chosen once
// when the screen opens from what the stack under it reports. Plain data in
// and out (platform/present_choice.cpp): the real backend reads the stack,
// and the tests give it stacks this machine does not have.
//
// Partial presents save a software rasteriser the shading of every pixel of
// every frame; a GPU shades the whole screen for next to nothing, and there
// the retrace is what paces the loop. So a software rasteriser keeps the
// picture on screen and presents only what changed (copy, picture), and any
// other renderer presents by the swap, waiting for the retrace, and redraws
// only the damage where the stack tells how old the back buffer is.
#pragma once

namespace platform_internal {

// How frames reach the window:
//   Whole    drawn whole into the back buffer, swapped
//   Copy     drawn into the back buffer only where they changed, never
//            swapped, those rectangles copied to the window (GLX copy-sub;
//            SDL's offscreen window shows its one buffer as it is drawn)
//   Picture  drawn only where they changed into a picture kept upside down
//            in a texture (clip origin at the top, so rows run as the
//            window's own do), blitted whole into the back buffer, swapped
//   Swap     drawn into the back buffer, swapped; only the damage of the
//            frames since the one the back buffer holds is redrawn where
//            the stack reports that buffer's age, else the whole
enum class PresentPath { Whole, Copy, Picture, Swap };

// What the frame loop waits for between presents:
//   Deadlines    its own refresh deadlines, slept to (the copy path, whose
//                copies do not wait for anything)
//   Retrace      the swap, at swap interval 1; sleeping to the deadlines
//                where the interval is refused or swaps return at once
//   FrameEvents  the compositor's frame event asked with the last swap
//                (Wayland, swap interval 0), the deadlines when none comes
enum class FramePacing { Deadlines, Retrace, FrameEvents };

// Where the swap path learns what its back buffer holds:
//   Unknown    nowhere: every frame is drawn whole
//   Queried    GLX_EXT_buffer_age or EGL_EXT_buffer_age, asked before each frame
//   OneBuffer  the window has one buffer (SDL's offscreen pbuffer), which
//              holds the frame presented last
enum class BackBufferAge { Unknown, Queried, OneBuffer };

struct StackReport {
  const char* renderer = nullptr;     // GL_RENDERER; null when it gives none
  const char* videoDriver = nullptr;  // SDL's current video driver: "x11", "wayland", ...
  bool glx = false;                   // the context is GLX's (not SDL's X11 driver over EGL)
  bool copySubBuffer = false;         // GLX_MESA_copy_sub_buffer, for the window's display
  bool bufferAge = false;             // GLX_EXT_buffer_age or EGL_EXT_buffer_age, usable
  bool pictureLayout = false;         // the kept picture could be made (clip control, FBO)
  const char* asked = nullptr;        // BB_PRESENT; null when unset
};

struct PresentChoice {
  PresentPath path = PresentPath::Whole;
  FramePacing pacing = FramePacing::Retrace;
  BackBufferAge age = BackBufferAge::Unknown;  // Unknown on every path but Swap
};

// True for Mesa's software rasterisers: llvmpipe, softpipe and swrast (whose
// GL_RENDERER reads "Software Rasterizer"), also under a layer that names
// them (zink on lavapipe reads "zink (llvmpipe ...)"); matched without case.
bool IsSoftwareRasteriser(const char* renderer);

// The choice for `stack`. On a software rasteriser: copy where the window
// can be presented in parts (GLX copy-sub, or SDL's offscreen window), else
// the picture where its layout can be made, else whole. On any other
// renderer: the swap path. Pacing: the copy path keeps its deadlines, every
// path on Wayland follows the frame events, every other swaps at interval 1.
// BB_PRESENT=whole, copy or picture asks for that path (one the stack cannot
// take is not taken: the choice stays as above); BB_PRESENT=hardware chooses
// as for a renderer that is no software rasteriser, whatever GL_RENDERER says.
PresentChoice ChoosePresent(const StackReport& stack);

}  // namespace platform_internal
