// bb-present-dump: one line per observable result of presenting, for telling
// two builds apart (tests/gpu/present_check.sh runs it on two commits and
// compares). Headless: the program's own frames from a scripted run, and for
// each pass a hash of the quads handed to the device, the presents swapped,
// the figures and the last present's damage. Real (SDL's offscreen driver):
// those frames played on each present path, with a texture redrawn between
// frames and in mid-frame and exposes between frames and during one, and a
// hash of the screen read back after every present and expose. Only public
// and testing headers, so that it builds on an older tree too.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/shell.h"
#include "assets/images.h"
#include "platform/null/null_backend.h"
#include "platform/platform.h"
#include "platform/testing.h"

namespace {

constexpr int ScreenW = 600, ScreenH = 200;
constexpr std::uint32_t PassMs = 16;
constexpr int Passes = 170;
constexpr int ClickPass = 64;
constexpr int RedrawPass = 100;
constexpr int ExposePass = 110;
constexpr int WholeScreenPass = 120;
constexpr int OtherClearPasses = 5;
constexpr int MidFramePass = 130;

std::uint64_t Fnv(const void* data, std::size_t size, std::uint64_t h = 1469598103934665603ull) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  for (std::size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

void MovePointer(int pass, int& x, int& y) {
  struct Move {
    int pass, x, y;
  };
  constexpr Move Moves[] = {
      {0, 400, 120},  {62, 105, 35}, {76, 140, 35},  {78, 69, 69},  {80, 0, 0},     {84, 599, 0},
      {88, 599, 199}, {92, 0, 199},  {96, 300, 100}, {140, 35, 35}, {150, 245, 35}, {160, 400, 120},
  };
  int toX = x, toY = y;
  if (pass >= 10 && pass < 60) {
    toX = (pass - 10) * 9;
    toY = 35;
  }
  for (const Move& m : Moves) {
    if (m.pass == pass) toX = m.x, toY = m.y;
  }
  HeadlessMovePointer(toX - x, toY - y);
  x = toX;
  y = toY;
}

struct Recording {
  std::vector<std::vector<RecordedQuad>> frames;
  std::map<int, bool> spriteIsSheet;
};

void PrintFigures(const char* what) {
  const PresentStats s = PresentStatistics();
  const PresentedDamage d = LastPresentDamage();
  std::printf("%s presents %llu partial %llu redrawn %llu quadpx %llu presented %llu damage %d/%d",
              what, static_cast<unsigned long long>(PresentsSwapped()),
              static_cast<unsigned long long>(s.partialPresents),
              static_cast<unsigned long long>(s.pixelsRedrawn),
              static_cast<unsigned long long>(s.quadPixels),
              static_cast<unsigned long long>(s.pixelsPresented), d.whole ? 1 : 0, d.count);
  for (int i = 0; i < d.count && i < 8; ++i) {
    std::printf(" %d,%d,%d,%d", d.rects[i].x, d.rects[i].y, d.rects[i].width, d.rects[i].height);
  }
  std::printf("\n");
}

bool RecordHeadless(Recording& recording) {
  SelectHeadlessMode();
  HeadlessUseRealClock(false);
  HeadlessSetTick(1000);
  if (!StartShell()) {
    std::fprintf(stderr, "headless start: %s\n", ShellFailureLine());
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
    std::uint64_t h = Fnv(nullptr, 0);
    for (std::size_t i = 0; i < RecordedQuadCount(); ++i) {
      frame.push_back(RecordedQuadAt(i));
      h = Fnv(&frame.back(), sizeof(RecordedQuad), h);
      const int sprite = frame.back().sprite;
      recording.spriteIsSheet[sprite] = GetSpriteWidth(sprite) == 280;
    }
    recording.frames.push_back(std::move(frame));
    char what[96];
    std::snprintf(what, sizeof what, "headless pass %d quads %zu %016llx", pass,
                  recording.frames.back().size(), static_cast<unsigned long long>(h));
    PrintFigures(what);
  }
  StopShell();
  SelectRealMode();
  return true;
}

void RedrawSheet(int sheet, std::uint32_t abgr) {
  BeginSpriteDrawing(sheet);
  SetDrawingMode(DrawModeReplace);
  DrawBox(75, 5, 30, 20, abgr);
  EndDrawing();
}

void Expose() {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_EXPOSED;
  SDL_PushEvent(&e);
  while (NextWindowEvent() != EventNone) {
  }
}

void PrintPicture(const char* path, const std::string& label) {
  std::vector<std::uint8_t> picture(static_cast<std::size_t>(ScreenW) * ScreenH * 4);
  const int read = ReadScreenPixels(picture.data());
  // Alpha is not part of the picture: only the colour bytes are hashed.
  std::uint64_t h = Fnv(nullptr, 0);
  for (std::size_t i = 0; i < picture.size(); i += 4) h = Fnv(&picture[i], 3, h);
  std::printf("real %s %s read %d %016llx\n", path, label.c_str(), read,
              static_cast<unsigned long long>(h));
}

bool Play(const Recording& recording, const char* path) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("BB_PRESENT", path, 1);
  SelectRealMode();
  if (InitRuntimeServices() != 1) return false;
  RegisterPngDecoder();
  StartSpriteService();
  StartQuadService();
  StartKeyboardService();
  StartMouseService();
  if (OpenMainWindow(0, 0, 0, ScreenW, ScreenH, "present dump") != 1 ||
      OpenWindowScreen(MainWindowHandle(0), 0, 0, ScreenW, ScreenH) != 1) {
    std::fprintf(stderr, "real start: %s\n", PlatformError());
    return false;
  }
  std::printf("real %s path %s\n", path, PresentPathName());
  std::map<int, int> quadOf;
  int sheet = 0;
  for (const auto& [sprite, isSheet] : recording.spriteIsSheet) {
    const std::uint8_t* image = isSheet ? ButtonSheetImage : PointerImage;
    const std::size_t size = isSheet ? ButtonSheetImageSize : PointerImageSize;
    CreateSpriteFromImage(sprite, image, size, SpriteFlagTexture | SpriteFlagAlpha);
    quadOf[sprite] = CreateQuad(AnyId, sprite);
    if (isSheet) sheet = sprite;
  }
  for (int pass = 0; pass < Passes; ++pass) {
    const std::string label = "pass " + std::to_string(pass);
    if (pass == RedrawPass) RedrawSheet(sheet, 0xFF00FF00u);
    if (pass == ExposePass) {
      Expose();
      PrintPicture(path, "expose before " + label);
    }
    const std::vector<RecordedQuad>& quads = recording.frames[pass];
    BeginQuadBatch();
    const bool otherClear = pass >= WholeScreenPass && pass < WholeScreenPass + OtherClearPasses;
    ClearScreen(otherClear ? 0x203040 : 0);
    for (std::size_t i = 0; i < quads.size(); ++i) {
      if (pass == MidFramePass && i == quads.size() / 2) {
        RedrawSheet(sheet, 0xFFFF0000u);
        Expose();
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
    PresentFrame();
    PrintPicture(path, label);
    // After the mid-frame expose, what an expose between frames shows.
    if (pass == MidFramePass) {
      Expose();
      PrintPicture(path, "expose after " + label);
    }
  }
  char what[64];
  std::snprintf(what, sizeof what, "real %s", path);
  PrintFigures(what);
  FreeRuntimeServices();
  unsetenv("BB_PRESENT");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Recording recording;
  if (!RecordHeadless(recording)) return 1;
  const bool headlessOnly = argc > 1 && std::strcmp(argv[1], "--headless") == 0;
  if (!headlessOnly) {
    for (const char* path : {"whole", "copy", "picture"}) {
      if (!Play(recording, path)) return 1;
    }
  }
  return 0;
}
