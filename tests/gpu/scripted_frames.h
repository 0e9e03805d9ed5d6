// Test support: the program's own frames, recorded headless from a scripted
// run (the blinking, hover fades, the pointer sweeping the row, going
// between buttons and to the screen's corners, a click on Start with its
// hold), and played through the real platform's open screen with a texture
// redrawn between frames and in mid-frame, exposes between frames and during
// one, and a clear colour changed for a few frames. Shared by the exactness
// tests and bb-present-dump; public and testing headers only, so that the
// dump builds on older trees too (present_check.sh).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/shell.h"
#include "assets/images.h"
#include "platform/null/null_backend.h"
#include "platform/platform.h"
#include "platform/testing.h"

namespace scripted {

inline constexpr std::uint32_t PassMs = 16;
inline constexpr int Passes = 170;
inline constexpr int ClickPass = 64;         // a left click on Start, then its hold
inline constexpr int RedrawPass = 100;       // the sheet redrawn between frames
inline constexpr int ExposePass = 110;       // an expose between frames
inline constexpr int WholeScreenPass = 120;  // another clear colour, for OtherClearPasses passes
inline constexpr int OtherClearPasses = 5;   // both changes whole, the frames between them partial
inline constexpr int MidFramePass = 130;     // the sheet redrawn, then an expose, inside the frame

struct Recording {
  std::vector<std::vector<RecordedQuad>> frames;  // the quads of each pass
  std::map<int, bool> spriteIsSheet;  // recorded sprite id: the sheet (else the pointer)
};

// Where the script sends the pointer, by pass.
inline void MovePointer(int pass, int& x, int& y) {
  struct Move {
    int pass, x, y;
  };
  constexpr Move Moves[] = {
      {0, 400, 120},  {62, 105, 35},  // onto Start, clicked at ClickPass
      {76, 140, 35},  {78, 69, 69},   // on the edge between buttons, between two corners
      {80, 0, 0},     {84, 599, 0},    {88, 599, 199}, {92, 0, 199},
      {96, 300, 100}, {140, 35, 35},  // onto the left blinker: it pauses and stays lit
      {150, 245, 35}, {160, 400, 120},
  };
  int toX = x, toY = y;
  if (pass >= 10 && pass < 60) {
    toX = (pass - 10) * 9;  // a sweep along the row, 9 pixels a pass
    toY = 35;
  }
  for (const Move& m : Moves) {
    if (m.pass == pass) toX = m.x, toY = m.y;
  }
  HeadlessMovePointer(toX - x, toY - y);
  x = toX;
  y = toY;
}

// The program's frames, headless; false, with the shell's line, when it did
// not start. `afterPass`, when given, is called after each pass with its
// quads. Leaves the real mode selected.
inline bool RecordProgram(
    Recording& recording, std::string& failure,
    const std::function<void(int pass, const std::vector<RecordedQuad>& quads)>& afterPass = {}) {
  SelectHeadlessMode();
  HeadlessUseRealClock(false);
  HeadlessSetTick(1000);
  if (!StartShell()) {
    failure = ShellFailureLine();
    SelectRealMode();
    return false;
  }
  SetQuadRecording(true);
  int x = 0, y = 0;
  for (int pass = 0; pass < Passes; ++pass) {
    if (pass > 0) HeadlessAdvanceTick(PassMs);
    MovePointer(pass, x, y);
    if (pass == ClickPass) HeadlessQueueMessage(WindowMessage::LeftRelease);
    ClearRecordedQuads();
    RunFramePass();
    std::vector<RecordedQuad> frame;
    for (std::size_t i = 0; i < RecordedQuadCount(); ++i) {
      frame.push_back(RecordedQuadAt(i));
      const int sprite = frame.back().sprite;
      recording.spriteIsSheet[sprite] = GetSpriteWidth(sprite) == 280;
    }
    recording.frames.push_back(std::move(frame));
    if (afterPass) afterPass(pass, recording.frames.back());
  }
  StopShell();
  SelectRealMode();
  return true;
}

inline void RedrawSheet(int sheet, std::uint32_t abgr) {
  BeginSpriteDrawing(sheet);
  SetDrawingMode(DrawModeReplace);
  DrawBox(75, 5, 30, 20, abgr);  // inside Start's resting cell, which is shown
  EndDrawing();
}

// Plays the recording on the open screen: `expose` has the window repainted
// as a window system would ask, `seen` is called with a label after every
// present and every expose (the mid-frame one but inside the frame).
// False when a sprite cannot be made or a present fails.
inline bool PlayRecording(const Recording& recording, void (*expose)(),
                          const std::function<void(const std::string&)>& seen) {
  std::map<int, int> quadOf;  // recorded sprite id -> a quad showing it
  int sheet = 0;
  for (const auto& [sprite, isSheet] : recording.spriteIsSheet) {
    const std::uint8_t* image = isSheet ? ButtonSheetImage : PointerImage;
    const std::size_t size = isSheet ? ButtonSheetImageSize : PointerImageSize;
    if (CreateSpriteFromImage(sprite, image, size, SpriteFlagTexture | SpriteFlagAlpha) != sprite) {
      return false;
    }
    quadOf[sprite] = CreateQuad(AnyId, sprite);
    if (isSheet) sheet = sprite;
  }
  for (int pass = 0; pass < Passes; ++pass) {
    const std::string label = "pass " + std::to_string(pass);
    if (pass == RedrawPass) RedrawSheet(sheet, 0xFF00FF00u);
    if (pass == ExposePass) {
      expose();
      seen("expose before " + label);
    }
    const std::vector<RecordedQuad>& quads = recording.frames[pass];
    BeginQuadBatch();
    const bool otherClear = pass >= WholeScreenPass && pass < WholeScreenPass + OtherClearPasses;
    ClearScreen(otherClear ? 0x203040 : 0);
    for (std::size_t i = 0; i < quads.size(); ++i) {
      if (pass == MidFramePass && i == quads.size() / 2) {
        RedrawSheet(sheet, 0xFFFF0000u);
        expose();
      }
      const RecordedQuad& q = quads[i];
      TexturedQuad* record = QuadRecord(quadOf.at(q.sprite));
      for (int v = 0; v < 4; ++v) {
        record->vertices[v] = q.vertices[v];
        record->vertices[v].colour &= 0x00FFFFFFu;
      }
      record->transformed = 1;
      SetQuadBlending(q.blendSrc, q.blendDst);
      DisplayQuad(quadOf.at(q.sprite), 0, 0, static_cast<int>(q.vertices[0].colour >> 24));
    }
    EndQuadBatch();
    if (PresentFrame() != 1) return false;
    seen(label);
    // After the frame that re-uploaded a shown texture, what an expose shows.
    if (pass == MidFramePass) {
      expose();
      seen("expose after " + label);
    }
  }
  return true;
}

}  // namespace scripted
