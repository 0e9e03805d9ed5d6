// The platform's program-wide state, in one record with one reset: the
// services, the message queue, the input, the sprites, the quads with the
// frame's batch, and the null backend's script and recorder. The real
// backend's SDL and GL handles stay in its own files (real/sdl.h,
// real/renderer_gl.cpp), released by its stop and close entries. Nothing outside
// platform/ includes this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/backend.h"
#include "platform/damage.h"
#include "platform/frame_record.h"
#include "platform/null/null_backend.h"
#include "platform/platform.h"

namespace platform_internal {

struct Services {
  bool base = false;                      // InitRuntimeServices succeeded
  const Backend* backend = &NullBackend;  // the running services' backend
  bool png = false;
  bool quads = false;
  bool keyboard = false;
  bool mouse = false;
  bool window = false;           // window 0 is open
  bool screen = false;           // its screen is open
  bool frameDrawn = false;       // drawn into where frames are drawn since the last present
  bool repaintPending = false;   // the window lost its picture: the next present must swap
  std::uint64_t presents = 0;    // presents that swapped (the others found the frame on screen)
  int screenX = 0, screenY = 0;  // where the screen sits in the client area
  int screenWidth = 0, screenHeight = 0;
};

// The window's messages, drained one per frame (events.cpp).
inline constexpr std::size_t MessageCapacity = 256;
struct MessageRing {
  WindowMessage items[MessageCapacity];
  std::size_t head = 0;  // oldest
  std::size_t count = 0;
};

// What the hardware looks like right now, written by the backend (the SDL
// event pump or the script), read by PollKeyboard / PollMouse (input.cpp).
struct RawInput {
  bool focused = true;
  std::uint8_t keys[256] = {};       // by PC scan code, 1 = down
  int pendingDx = 0, pendingDy = 0;  // relative motion since the last PollMouse
};
struct Keyboard {
  std::uint8_t snapshot[256] = {};  // as of the last focused PollKeyboard
  std::uint8_t downMark[256] = {};  // set by a KeyReleased that saw the key down
  bool acquired = false;            // the last PollKeyboard had the focus
};
struct Pointer {
  int x = 0, y = 0;
};
struct Input {
  RawInput raw;
  Keyboard keyboard;
  Pointer pointer;
};

// What the last CreateSpriteFromImage cost its decoders (the most any one of
// them held), as NoteDecodeCost keeps it.
struct DecodeCostRecord {
  std::size_t peakBytes = 0;    // most memory held at once, output image included
  std::size_t pixelBytes = 0;   // output image allocated; 0: refused before any pixel memory
  std::size_t bytesParsed = 0;  // input bytes the PNG parser consumed; 0 when it never ran
};

struct Sprite {
  int width = 0, height = 0;
  int flags = 0;
  std::vector<std::uint8_t> pixels;  // RGBA8, rows top first
  std::uint32_t texture = 0;         // the backend's name, 0 while not uploaded
  bool textureStale = true;          // pixels changed since the last upload
  std::uint64_t generation = 0;      // of the uploaded contents; unique across sprites, 0 before
};
struct SpriteDrawing {
  int sprite = 0;        // 0: not drawing
  bool changed = false;  // a box was drawn since BeginSpriteDrawing
};
// The last record found, kept because a frame asks for the same one or two
// over and over; forgotten when that id is erased.
template <typename Record>
struct LastFound {
  int id = 0;
  Record* record = nullptr;
};

struct Sprites {
  std::map<int, Sprite> items;  // node-based: a Sprite* stays valid until freed
  LastFound<Sprite> lastFound;
  int nextId = 1;
  SpriteDrawing drawing;
  std::uint64_t lastGeneration = 0;       // of any sprite's texture contents
  int deviceTextureSide = MaxSpriteSide;  // the GL context's limit once it reported one
  DecodeCostRecord lastDecodeCost;        // of the last CreateSpriteFromImage
};

// What the presents since the services started drew and showed (read
// through platform/testing.h, or written out at the end by runtime.cpp).
struct PresentFigures {
  std::uint64_t partialPresents = 0;
  std::uint64_t pixelsRedrawn = 0;
  std::uint64_t quadPixels = 0;
  std::uint64_t pixelsPresented = 0;
  std::uint64_t unseenPresents = 0;
  Damage lastDamage;  // what the last present that swapped drew and showed
};

struct BlendPair {
  int src = BlendSrcAlpha, dst = BlendInvSrcAlpha;
};
struct Quads {
  std::map<int, TexturedQuad> items;  // node-based: records keep their address
  LastFound<TexturedQuad> lastFound;
  int nextId = 1;
  BlendPair blend;
  Batch batch;
  DamageHistory swapped;  // of the swaps since the screen opened, for a back buffer's age
};

// The null backend's script and recorder (null/backend_null.cpp).
struct ScriptedClock {
  Tick tick = 0;
  bool real = false;
};
struct Script {
  ScriptedClock clock;
  std::vector<RecordedQuad> recorded;  // one per DisplayQuad since the last clear
  std::uint32_t lastTexture = 0;       // texture names handed out, as a device would
  bool windowShown = true;             // the window in sight
  // The path the next screen reports, and the open screen's: the copy path
  // unless a test asks for another (HeadlessSetPresentPath).
  PresentPath nextPath = PresentPath::Copy;
  PresentPath path = PresentPath::Copy;
  int bufferAge = 0;                  // the swap path's back buffer age (HeadlessSetBufferAge)
  const char* lostDisplay = nullptr;  // the next pump loses the display for this reason
  bool exposed = false;               // the next pump takes in an expose
};

// What the reset keeps: choices made for the next start, the reason of the
// last failure for whoever asks after the release, and the program's
// display-lost handler.
struct Settings {
  const Backend* selected = &RealBackend;  // for the next InitRuntimeServices
  bool recording = true;                   // the null backend records quads
  char lastError[256] = "";
  DisplayLostHandler displayLost = nullptr;  // the program's, null for the platform's own
  bool displayLostReported = false;          // the handler ran: the process is ending
};

struct PlatformState {
  Services services;
  MessageRing messages;
  Input input;
  Sprites sprites;
  Quads quads;
  PresentFigures stats;
  Script script;
  Settings settings;
};

// One for the process, never moved: sprites and quads are handed out by
// address. A variable rather than a function's static, since every quad of
// every frame reaches it several times and the guard of a static showed in
// the headless frame figure. Nothing runs on it before main.
inline PlatformState platformState;
// The whole record.
inline PlatformState& PlatformRecord() {
  return platformState;
}

// Its services part: what runs, the backend running it, the screen's place.
inline Services& ServicesRecord() {
  return PlatformRecord().services;
}
inline RawInput& Raw() {
  return PlatformRecord().input.raw;
}

}  // namespace platform_internal
