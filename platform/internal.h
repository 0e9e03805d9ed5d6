// Internals shared by the platform's source files; nothing outside platform/
// includes this. The shared logic (services, message queue, keyboard marks,
// pointer, sprites, quads and their batch) lives in plain files; everything
// that touches SDL sits in window_sdl.cpp and everything that touches GL in
// renderer_gl.cpp, behind the few functions declared at the end. Headless
// mode simply never calls those.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/testing.h"

namespace platform_internal {

// ---------------------------------------------------------------------------
// Runtime state shared by every file
// ---------------------------------------------------------------------------

struct Services {
  bool base = false;      // InitRuntimeServices succeeded
  bool headless = false;  // mode the running services were started in
  bool png = false;
  bool sprites = false;
  bool quads = false;
  bool keyboard = false;
  bool mouse = false;
  bool window = false;           // window 0 is open
  bool screen = false;           // its screen is open
  bool frameDrawn = false;       // cleared or drawn into since the last present
  int screenX = 0, screenY = 0;  // where the screen sits in the client area
  int screenWidth = 0, screenHeight = 0;
};
Services& State();

void SetError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---------------------------------------------------------------------------
// Window messages (events.cpp)
// ---------------------------------------------------------------------------

void PushMessage(HeadlessMessage message);  // fixed capacity; never allocates
void ClearMessages();

// ---------------------------------------------------------------------------
// Input (input.cpp): what the hardware looks like right now, written by the
// SDL event pump or by the headless script, read by PollKeyboard / PollMouse.
// ---------------------------------------------------------------------------

struct RawInput {
  bool focused = true;
  std::uint8_t keys[256] = {};       // by PC scan code, 1 = down
  int pendingDx = 0, pendingDy = 0;  // relative motion since the last PollMouse
};
RawInput& Raw();
void ResetInput();  // everything up, pointer (0, 0), focused, marks cleared

// Pumps the real window's messages into the queue and the raw input; nothing
// headless. Called by PollKeyboard, PollMouse and NextWindowEvent.
void Pump();

// ---------------------------------------------------------------------------
// Sprites (sprites.cpp) as the quad batch needs them
// ---------------------------------------------------------------------------

struct Sprite {
  int width = 0, height = 0;
  int flags = 0;
  std::vector<std::uint8_t> pixels;  // RGBA8, rows top first
  std::uint32_t texture = 0;         // GL name, 0 while not uploaded
  bool textureStale = true;          // pixels changed since the last upload
};
Sprite* FindSprite(int id);
void ForgetAllTextures();  // the GL context is going away: every texture is gone with it
void FreeAllSprites();

// Decoded image, before it becomes a sprite.
struct Image {
  int width = 0, height = 0;
  bool hasAlpha = false;  // the file carries per-pixel alpha
  std::vector<std::uint8_t> rgba;
};
// Each decoder returns false for bytes it does not accept (not its format,
// truncated, corrupt, too large) and never reads past data + length.
bool DecodeBmp(const std::uint8_t* data, std::size_t length, Image& out);
bool DecodePng(const std::uint8_t* data, std::size_t length, Image& out);
inline constexpr int MaxImageSide = 16384;

// ---------------------------------------------------------------------------
// Quads (quads.cpp)
// ---------------------------------------------------------------------------

void FlushQuadBatch();  // hands the pending quads to the device, keeping draw order
void FreeAllQuads();
void ResetBlending();  // back to 5 / 6

// One stretch of the batch drawn with one texture and one blend pair.
struct QuadRun {
  std::size_t firstQuad, quadCount;
  int sprite;
  std::uint32_t texture;  // the sprite's GL name when the run was flushed
  int blendSrc, blendDst;
};

// ---------------------------------------------------------------------------
// SDL (window_sdl.cpp)
// ---------------------------------------------------------------------------

bool SdlInitBase();  // restricts the video drivers unless SDL_VIDEODRIVER is set
void SdlQuitBase();
bool SdlOpenWindow(int x, int y, int width, int height, const char* title);
void SdlCloseWindow();
std::intptr_t SdlWindowHandle();
void SdlPumpEvents();  // into the message queue and RawInput
void SdlSetRelativeMouse(bool on);
void SdlSwapPaced();  // swap on the next refresh deadline (sleeping to it when swaps do not block)
void SdlSwapNow();    // swap without pacing (repainting an exposed window)
bool SdlCreateGlContext();  // GL 3.3 core for the window, made current
void SdlDestroyGlContext();
void SdlDrawableSize(int& width, int& height);
// PcScanCodeOf is declared in platform/testing.h, which its test includes.

// ---------------------------------------------------------------------------
// GL (renderer_gl.cpp); only called while the screen is open
// ---------------------------------------------------------------------------

bool GlOpenScreen(int width, int height);  // FBO cleared to black, pipeline ready
void GlCloseScreen();
void GlClear(std::uint32_t colour);  // 0x00RRGGBB
void GlPresent();                    // FBO 1:1 to the window's top-left
void GlRepaint();                    // the FBO again; only while it holds the last presented frame
void GlFinish();                     // waits until everything drawn so far is rasterised
std::uint32_t GlUploadTexture(std::uint32_t texture, int width, int height,
                              const std::uint8_t* rgba);  // (re)fills; returns the name
void GlDeleteTexture(std::uint32_t texture);
void GlDrawBatch(const QuadVertex* vertices, std::size_t quadCount, const QuadRun* runs,
                 std::size_t runCount);  // one draw call per run
bool GlReadScreen(std::uint8_t* rgba);   // rows top first

}  // namespace platform_internal
