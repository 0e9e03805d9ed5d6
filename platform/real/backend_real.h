// The real backend's two halves, for backend_real.cpp, which puts them
// behind the backend table: SDL2 (window_sdl.cpp, with video_driver.cpp,
// scan_codes.cpp and swap_pacing.cpp over the record in sdl.h) and OpenGL
// 3.3 core (renderer_gl.cpp), with the X error trap and the Mesa environment
// they need. Only the real backend's files include this.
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
bool SdlCreateGlContext();  // GL 3.3 core for the window, made current
void SdlDestroyGlContext();
void SdlDrawableSize(int& width, int& height);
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
// GL (renderer_gl.cpp); only called while the screen is open
// ---------------------------------------------------------------------------

bool GlOpenScreen(int width, int height);  // pipeline ready for a screen of that size
// Releases the pipeline, the kept picture and its fill, and forgets the present path.
void GlCloseScreen();
void GlFinish();  // waits until everything drawn so far is rasterised
std::uint32_t GlUploadTexture(std::uint32_t texture, int width, int height,
                              const std::uint8_t* rgba);  // (re)fills; returns the name
void GlDeleteTexture(std::uint32_t texture);
// Draws steps [from, to) straight into the window's back buffer, where the
// screen sits at (ServicesRecord().screenX, screenY); from 0 also blackens whatever of
// the drawable lies outside the screen. One draw call per stretch of quads.
void GlDrawSteps(const QuadVertex* vertices, std::size_t quadCount, const FrameStep* steps,
                 std::size_t from, std::size_t to);
// The damage's rectangles of a frame only (Backend::drawDamage).
void GlDrawDamage(const QuadVertex* vertices, std::size_t quadCount, const FrameStep* steps,
                  std::size_t stepCount, const Damage& damage);
bool GlReadScreen(std::uint8_t* rgba);  // as Backend::readScreen
PresentPath GlPresentPath();            // fixed when the screen opens (Backend::presentPath)
void GlShowPicture();  // the kept picture into the window's back buffer (Picture only)

// ---------------------------------------------------------------------------
// The present path (present_path.cpp)
// ---------------------------------------------------------------------------

// The path for the context current now: BB_PRESENT=whole, copy or picture
// asks for one (a diagnostic: one the stack cannot take falls back as
// below); otherwise copy where the window can be presented in parts, else
// the picture where `pictureLayout` (the upside-down texture can be drawn
// and blitted), else whole.
PresentPath ChoosePresentPath(bool pictureLayout);
// Forgets the path chosen and closes the BB_SWAP_LOG file the copy path
// stamps its presents into (GlCloseScreen).
void ForgetPresentPath();
// Copies the damage's rectangles of the back buffer to the window (all of
// the drawable for a whole-screen damage); returns the pixels copied.
std::uint64_t CopyToWindow(const Damage& damage);

}  // namespace platform_internal
