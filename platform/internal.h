// Internals shared by the platform's source files; nothing outside platform/
// includes this. The shared logic (services, message queue, keyboard marks,
// pointer, sprites, quads and their batch) lives in plain files and reaches
// the window, the device and the clock only through the running backend
// (platform/backend.h).
#pragma once

#include <time.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/state.h"

namespace platform_internal {

// ---------------------------------------------------------------------------
// Services and failures (runtime.cpp); the state record is in state.h
// ---------------------------------------------------------------------------

// Everything but `settings` back to how the process started. Called by
// FreeRuntimeServices after it has released what runs.
void ResetPlatformState();

// ---------------------------------------------------------------------------
// Failures (failures.cpp), which every file reports and none calls back from
// ---------------------------------------------------------------------------

void SetError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The window system's connection is gone for good: the program's handler,
// else (or when it returns) one line of the platform's own and exit code 1.
// Called from wherever the backend finds it, inside an Xlib call included.
[[noreturn]] void DisplayLost(const char* reason);

// Milliseconds of the monotonic clock, truncated to 32 bits: the counter's
// wrap at 2^32 (platform.h, Tick).
inline Tick MonotonicTick() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const std::uint64_t ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                           static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<std::uint32_t>(ms);
}

// ---------------------------------------------------------------------------
// Window messages (events.cpp)
// ---------------------------------------------------------------------------

void PushMessage(WindowMessage message);  // fixed capacity; never allocates
void ClearMessages();

// ---------------------------------------------------------------------------
// Input (input.cpp)
// ---------------------------------------------------------------------------

void ResetInput();  // everything up, pointer (0, 0), focused, marks cleared

// Pumps the window's messages into the queue and the raw input. Called by
// PollKeyboard, PollMouse and NextWindowEvent.
void Pump();

// ---------------------------------------------------------------------------
// Sprites (sprites.cpp) as the quad batch needs them
// ---------------------------------------------------------------------------

// The sprite with that id, null when none. The one found last is asked
// first, inline: a frame asks for the same one or two over and over.
// Inline, like the limits and the decode cost below, so that the frame
// record and the decoders read sprite state without calling into sprites.cpp,
// which calls them.
inline Sprite* LookUpSprite(int id) {  // through the map; remembered when found
  Sprites& sprites = PlatformRecord().sprites;
  auto it = sprites.items.find(id);
  if (it == sprites.items.end()) return nullptr;
  sprites.lastFound = LastFound<Sprite>{id, &it->second};
  return sprites.lastFound.record;
}
inline Sprite* FindSprite(int id) {
  const LastFound<Sprite>& last = PlatformRecord().sprites.lastFound;
  return last.record != nullptr && last.id == id ? last.record : LookUpSprite(id);
}
void ForgetAllTextures();  // the GL context is going away: every texture is gone with it

// Decoded image, before it becomes a sprite.
struct Image {
  int width = 0, height = 0;
  bool hasAlpha = false;  // the file carries per-pixel alpha
  std::vector<std::uint8_t> rgba;
};
// Each decoder returns false for bytes it does not accept (not its format,
// truncated, corrupt, beyond SpriteSizeAllowed) and never reads past
// data + length. Whatever the bytes, a decode holds at most its output image
// plus DecodeAllowance, and tells NoteDecodeCost what it held.
bool DecodeBmp(const std::uint8_t* data, std::size_t length, Image& out);
bool DecodePng(const std::uint8_t* data, std::size_t length, Image& out);
inline constexpr std::size_t DecodeAllowance = MaxDecodeOverhead;
inline void NoteDecodeCost(std::size_t peakBytes, std::size_t pixelBytes, std::size_t bytesParsed) {
  DecodeCostRecord& cost = PlatformRecord().sprites.lastDecodeCost;
  cost.peakBytes = std::max(cost.peakBytes, peakBytes);
  cost.pixelBytes = std::max(cost.pixelBytes, pixelBytes);
  cost.bytesParsed = std::max(cost.bytesParsed, bytesParsed);
}

// The sprite limits of platform.h, with the device's largest texture side
// once a GL context has reported it (MaxSpriteSide until then, and headless).
inline bool SpriteSizeAllowed(std::uint64_t width, std::uint64_t height) {
  const std::uint64_t side = std::min(MaxSpriteSide, PlatformRecord().sprites.deviceTextureSide);
  return width > 0 && height > 0 && width <= side && height <= side &&
         width * height <= static_cast<std::uint64_t>(MaxSpritePixels);
}
// Largest texture side of the device, as the GL renderer reports it when its
// screen opens: sprites are limited to it from now on. Back to MaxSpriteSide
// when the services end.
void SetDeviceTextureLimit(int side);

// ---------------------------------------------------------------------------
// Quads (quads.cpp) and the frame record (frame_record.cpp)
// ---------------------------------------------------------------------------

void ResetBlending();  // back to 5 / 6

// A frame is recorded as the steps the device draws, and drawn only when it
// has to be: at its present when it differs from the frame on screen, or
// earlier when something is about to change what its steps would show (a
// texture re-upload or deletion, a readback).
void FlushQuadBatch();  // draws the frame's steps not drawn yet where frames are drawn, in order
void FlushStepsShowing(std::uint32_t texture);  // FlushQuadBatch when one of them samples it
void RecordClear(std::uint32_t colour);         // 0x00RRGGBB, as a step of the frame
// The record holds MaxFrameQuads: draws it now and empties it, and the frame
// is compared with the one on screen no more.
void DrawThrough();
// Draws the whole frame, but only inside the damage's rectangles.
void DrawFrameDamage(const Damage& damage);
bool FrameIsOnScreen();   // the frame so far equals the presented one, texture contents included
void FrameWasShown();     // the frame becomes the presented one; a new frame starts empty
void FrameWasSkipped();   // the frame was found on screen; a new frame starts empty
bool ForgetShownFrame();  // nothing is on screen (a new screen); false when out of memory
bool RedrawShownFrame();  // where frames are drawn; false when it cannot be drawn the same again

// The window lost what it showed: draws the presented frame again at once,
// or leaves it to the next present when a frame is being drawn or cannot be
// drawn the same again (present.cpp).
void RepaintWindow();
// The next present draws and shows the whole frame, whatever is on screen:
// the window's size changed, or a present was refused (present.cpp).
void PresentNextWhole();

}  // namespace platform_internal
