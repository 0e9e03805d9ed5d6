// The multimedia platform: services, one window with its screen, sprites,
// textured quads, keyboard, mouse, sound and the tick counter.
//
// This is the only header of the program that stands between the program and
// SDL2 / OpenGL / libpng; nothing above it includes those. Every operation
// runs the same shared logic over one of two backends, chosen before
// InitRuntimeServices: the real one (SDL2 window, OpenGL 3.3 core through
// libepoxy) or the null one of headless mode (platform/null/null_backend.h).
//
// Conventions: operations return 0, an id, or null on failure and never
// throw. A failing call keeps a short reason that PlatformError() returns.
// Nothing here is thread-safe; everything runs on the frame loop's thread.
//
// Colours. Four byte orders meet in the program; each is given here once and
// named wherever a colour is taken or kept:
//   RGB form      0xAABBGGRR: red in bits 0-7, green 8-15, blue 16-23, alpha
//                 24-31. DrawBox, and the colours of the program's own
//                 records (sprites.h, buttons.h).
//   device form   0xAARRGGBB: blue in bits 0-7, green 8-15, red 16-23, as a
//                 QuadVertex holds it; a quad's alpha byte always comes from
//                 DisplayQuad. The RGB form swaps red and blue on the way.
//   clear form    0x00RRGGBB: the device form without alpha (ClearScreen).
//   pixel bytes   R, G, B, A in memory order, rows top first: sprite pixels
//                 (SpritePixels) and the screen read back.
#pragma once

#include <cstddef>
#include <cstdint>

// Identifier passed to a creating call to ask for a fresh id.
inline constexpr int AnyId = -1;

// Window events returned by NextWindowEvent.
inline constexpr int EventNone = 0;
inline constexpr int EventClose = 16;
inline constexpr int EventLeftRelease = 13112;

// Sprite flags.
inline constexpr int SpriteFlagTexture = 4;  // the sprite can become a quad
inline constexpr int SpriteFlagAlpha = 8;    // decoding keeps the image's alpha
// Without it, or for an image without alpha, decoding makes black
// transparent and every other pixel opaque. Flags change nothing else: a
// blank sprite starts opaque black either way, and DrawBox writes alpha.

// Drawing mode in which DrawBox replaces the pixels under the box.
inline constexpr int DrawModeReplace = 256;

// Direct3D 9 blend-factor codes understood by SetQuadBlending.
enum BlendCode : int {
  BlendZero = 1,
  BlendOne = 2,
  BlendSrcColor = 3,
  BlendInvSrcColor = 4,
  BlendSrcAlpha = 5,
  BlendInvSrcAlpha = 6,
  BlendDestAlpha = 7,
  BlendInvDestAlpha = 8,
  BlendDestColor = 9,
  BlendInvDestColor = 10,
  BlendSrcAlphaSat = 11,
};

// ---------------------------------------------------------------------------
// Services (platform/runtime.cpp; failures: platform/failures.cpp)
// ---------------------------------------------------------------------------

int InitRuntimeServices();  // base services and the BMP decoder; 1 on success
// Called first by the shell. Safe to call again after FreeRuntimeServices.

int RegisterPngDecoder();    // adds the PNG decoder after BMP; 1
int StartSpriteService();    // graphics system; 1 on success (shell ignores it)
int StartQuadService();      // textured quads; 1 on success
int StartKeyboardService();  // keyboard snapshots; 1 on success
int StartMouseService();     // relative pointer; 1 on success

void FreeRuntimeServices();  // releases everything in shutdown order
// Order: sounds, keyboard, mouse (cursor freed), screen, sprites and the
// graphics system, quads, windows, base services. Releasing a service that was
// never started does nothing; calling it twice does nothing the second time.
// It is also the platform's one reset: afterwards every sprite, quad, message,
// key and pointer state is as at process start. Kept are the mode selected
// for the next start, the recorder switch, the last failure reason and the
// display-lost handler.

const char* PlatformError();  // reason of the last failure, "" when none

// The display lost for good: the X server ended or closed the connection,
// the Wayland compositor ended or the connection failed. The handler is
// called once, with the reason, from wherever the loss is found (inside an
// Xlib call included), and must not return: nothing of the window, its
// screen or the services may be used again, nor released. Should it return,
// or without one, the platform writes "lost the display: <reason>" to
// standard error and ends the process with exit code 1. Kept across
// FreeRuntimeServices; null for none.
using DisplayLostHandler = void (*)(const char* reason);
void SetDisplayLostHandler(DisplayLostHandler handler);

// ---------------------------------------------------------------------------
// Window (platform/window.cpp) and window events (platform/events.cpp)
// ---------------------------------------------------------------------------

int OpenMainWindow(int number, int x, int y, int width, int height, const char* title);
// Fixed-size window, client area width x height, outer corner at (x, y), shown
// at once. 1 on success, 0 (with PlatformError) when no display is reachable.
// Never falls back to an invisible driver unless SDL_VIDEODRIVER asks for it.

std::intptr_t MainWindowHandle(int number);  // handle of window `number`, 0 if none

int NextWindowEvent();  // one event code per call, never waits
// EventLeftRelease for a left-button release in the window, EventClose for a
// close request (which closes nothing), EventNone for any other message and
// when nothing is pending. Pointer motion is coalesced so it cannot bury a
// click; the queue has a fixed capacity and drops plain messages first.

// The messages that queue holds, as the backend pushes them: a left-button
// release, a close request, pointer motion (plain), anything else (plain).
enum class WindowMessage { LeftRelease, Close, Motion, Other };

// ---------------------------------------------------------------------------
// Screen (platform/window.cpp; presenting: platform/present.cpp)
// ---------------------------------------------------------------------------

int OpenWindowScreen(std::intptr_t window, int x, int y, int width, int height);
// A width x height part of the window's back buffer at (x, y) in its client
// area, drawn into 1:1, no depth buffer, cleared to black. 1 on success; 0
// for a size the device cannot show (beyond its largest viewport; headless,
// beyond its largest texture side).

void ClearScreen(std::uint32_t colour);  // fills the screen (clear form, 0x00RRGGBB)
int PresentFrame();  // shows the frame on the display's next refresh; 1, 0 with no screen open
// - Paced as the screen's present path chose when it opened: by the retrace
//   (swap interval 1); on Wayland by the compositor's frame events (swap
//   interval 0, the sleep reading the connection, the deadlines when no event
//   comes); on the copy path by deadlines alone. Where swaps return at once
//   it sleeps to deadlines one refresh period apart (60 Hz when the rate is
//   unknown), afresh after a stall.
// - A frame whose clears, quads, textures (contents included) and blend pairs
//   equal the frame on screen is neither drawn nor shown, and waits for its
//   deadline all the same.
// - Where the stack keeps the picture on screen, a changed frame is drawn and
//   shown only inside the rectangles where it can differ.
// - After a present the screen holds nothing defined until the next clear.
// - A window that needs repainting shows the last presented frame again: at
//   once, or with the next present while a frame is under way or a texture
//   it showed has other contents now.
// - While nobody can see the window (unmapped, minimised, fully covered, or
//   not shown by the compositor) nothing is drawn or shown, the deadline is
//   waited for all the same, and the first present once it is back draws and
//   shows the whole frame.

// ---------------------------------------------------------------------------
// Sprites (platform/sprites.cpp; the decoders: platform/decode/)
// ---------------------------------------------------------------------------

// Largest sprite: at most MaxSpriteSide pixels a side, at most MaxSpritePixels
// in all, and never a side above the device's largest texture (known once a
// screen is open; MaxSpriteSide until then and headless). Larger images and
// blank sprites give 0.
inline constexpr int MaxSpriteSide = 8192;
inline constexpr std::int64_t MaxSpritePixels = std::int64_t{1} << 26;
// Most memory a decode holds beyond the sprite's pixels.
inline constexpr std::size_t MaxDecodeOverhead = std::size_t{16} << 20;

int CreateSpriteFromImage(int id, const std::uint8_t* image, std::size_t length, int flags);
// Decodes an image file held in memory (BMP asked first, then PNG) into a new
// sprite. `length` is the array's real size: nothing past it is read. Returns
// the sprite id, or 0 for bytes no decoder accepts (truncated or corrupt too,
// or beyond the sprite limit). Whatever the bytes, decoding holds at most the
// sprite's pixels plus MaxDecodeOverhead, and its time grows with the length and the
// sprite's size. Pixels are taken as stored: no gamma, chromaticity or ICC
// correction.

int CreateBlankSprite(int id, int width, int height, int flags);  // opaque black; id or 0
int GetSpriteWidth(int sprite);                                   // pixels, 0 when no such sprite
int GetSpriteHeight(int sprite);                                  // pixels, 0 when no such sprite
int SpriteExists(int sprite);                                     // 1 when the id names a sprite
int FreeSprite(int sprite);  // releases the sprite and its texture; 0

int BeginSpriteDrawing(int sprite);  // 2D drawing goes into that sprite; 1 on success
int SetDrawingMode(int mode);        // any mode: DrawBox replaces pixels, the one mode offered; 0
int DrawingWidth();                  // width of the sprite drawn into, 0 when none
int DrawingHeight();                 // height of the sprite drawn into, 0 when none
int DrawBox(int x, int y, int width, int height, std::uint32_t colour);
// Fills columns x..x+width-1, rows y..y+height-1 (clipped to the sprite) with
// colour in RGB form (0xAABBGGRR), its alpha byte included (0: transparent). 0.
int EndDrawing();  // ends drawing; the texture is uploaded again before its next use

// Read access to a sprite's pixels (RGBA8, rows top first), null when none.
const std::uint8_t* SpritePixels(int sprite);

// ---------------------------------------------------------------------------
// Textured quads (platform/quads.cpp; the frame's record: platform/frame_record.cpp)
// ---------------------------------------------------------------------------

// One pre-transformed vertex as the device takes it: 28 bytes.
struct QuadVertex {
  float x, y, z, rhw;
  std::uint32_t colour;  // device form, 0xAARRGGBB
  float u, v;
};
static_assert(sizeof(QuadVertex) == 28, "vertex layout is handed to the GPU unchanged");

// The runtime's quad record. Vertices are in strip order: 0 top-left,
// 1 top-right, 2 bottom-left, 3 bottom-right of an unmirrored quad.
struct TexturedQuad {
  int sprite;
  QuadVertex vertices[4];
  std::int32_t displayWidth, displayHeight;
  std::int32_t textureWidth, textureHeight;
  std::int32_t transformed;
};

int CreateQuad(int id, int sprite);  // new quad showing the whole sprite; id or 0
// 0 when the sprite does not exist or lacks SpriteFlagTexture.
TexturedQuad* QuadRecord(int quad);  // the record, null when no such quad
int FreeQuad(int quad);              // releases the quad; no-op for an unknown id; 0

int TransformQuad(int quad, float x1, float y1, float z1, float x2, float y2, float z2, float x3,
                  float y3, float z3, float x4, float y4, float z4);
// Corners run around the quad: vertex 0 <- 1, 1 <- 2, 3 <- 3, 2 <- 4; each
// vertex gets x - 0.5, y - 0.5, rhw 1/z; z, colour, u, v untouched; sets
// `transformed`. No-op for an unknown id. 0.

int DisplayQuad(int quad, int x, int y, int alpha);
// Copies the four vertices into the frame's batch, offset by (x, y), with
// (alpha & 0xFF) ORed into bits 24-31 of each colour (which CreateQuad
// leaves 0), and returns; the record is not changed. A quad whose four
// alphas come out 0 under a blend pair for which that leaves the screen as
// it is stays out of the batch (the null backend's recorder still gets it). Draws as the strip
// 0-1-2, 2-1-3 with the blend pair in force. No-op for an unknown id. 0. Out of memory for the
// frame's record, the frame so far is drawn at once (and compared no more); with no room at all the
// quad is dropped, with PlatformError saying so.

int SetQuadBlending(int sourceFactor, int destinationFactor);  // blend codes; 0
// In force for every later quad, also in later frames. 5 / 6 at start.
// Does nothing while no screen is open.

int BeginQuadBatch();  // starts the frame's quad drawing; 0
int EndQuadBatch();    // hands the batch to the device, one draw per run; 0
// A run is a stretch of quads with one texture and one blend pair.

// ---------------------------------------------------------------------------
// Keyboard and mouse (platform/input.cpp)
// ---------------------------------------------------------------------------

// PC scan codes used by the program.
inline constexpr int ScanEscape = 1;
inline constexpr int ScanTab = 15;
inline constexpr int ScanReturn = 28;
inline constexpr int ScanLeftShift = 42;
inline constexpr int ScanRightShift = 54;
inline constexpr int ScanSpace = 57;

int PollKeyboard();  // snapshot of 256 keys by PC scan code while focused; 1
int KeyReleased(int scanCode);
// 1 once per release: a call while the key is down sets its down mark and
// returns 0; a call while it is up with the mark set clears it and returns 1.
// -1 asks about every code 0..254, updating all marks. 0 while unfocused,
// marks untouched.

int PollMouse();  // adds relative motion to the pointer while focused; 1
// Focused: the system cursor is hidden and kept inside the screen, the pointer
// clamped to 0..width-1, 0..height-1 of the open screen; with no screen open
// it is bounded only by the range of an int. Unfocused: the cursor is free
// and the pointer stays.
int PointerX();  // pointer position in screen pixels, 0 before the first poll
int PointerY();  // the same for y

// ---------------------------------------------------------------------------
// Sound and time (platform/runtime.cpp)
// ---------------------------------------------------------------------------

int PlaySound(int sound);  // plays a loaded sound; nothing for an id without one; 0

// A TickCount reading. Two readings are compared only through their
// difference modulo 2^32, so the counter's wrap changes nothing: read
// unsigned (TicksElapsed) when the earlier one is known to lie in the past,
// good for 2^32 - 1 ms (49.7 days); read signed (TicksFrom) when it may lie in
// the future, good for 2^31 - 1 ms (24.9 days) either way.
using Tick = std::uint32_t;
inline constexpr std::uint32_t TicksElapsed(Tick since, Tick now) {
  return now - since;
}
inline constexpr std::int32_t TicksFrom(Tick time, Tick now) {  // negative while `time` lies ahead
  return static_cast<std::int32_t>(now - time);
}

Tick TickCount();  // milliseconds from a monotonic clock, wraps at 2^32
// Headless mode returns the scripted tick instead.
