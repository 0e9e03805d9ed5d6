// bb-present-dump: one line per observable result of presenting, for telling
// two builds apart (tests/gpu/present_check.sh runs it on two commits and
// compares). Headless: the program's own frames from the scripted run of
// scripted_frames.h, and for each pass a hash of the quads handed to the
// device, the presents swapped, the figures and the last present's damage.
// Real (SDL's offscreen driver): those frames played on each present path as
// the exactness tests play them, and a hash of the screen read back after
// every present and expose. Public and testing headers only, so that it
// builds on an older tree too.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "scripted_frames.h"

namespace {

constexpr int ScreenW = 600, ScreenH = 200;

std::uint64_t Fnv(const void* data, std::size_t size, std::uint64_t h = 1469598103934665603ull) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  for (std::size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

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

// The recording, and one line for each of its frames: the quads' hash and
// the figures as the pass leaves them.
bool RecordHeadless(scripted::Recording& recording) {
  std::string failure;
  const auto print = [](int pass, const std::vector<RecordedQuad>& quads) {
    std::uint64_t h = Fnv(nullptr, 0);
    for (const RecordedQuad& quad : quads) h = Fnv(&quad, sizeof quad, h);
    char what[96];
    std::snprintf(what, sizeof what, "headless pass %d quads %zu %016llx", pass, quads.size(),
                  static_cast<unsigned long long>(h));
    PrintFigures(what);
  };
  if (!scripted::RecordProgram(recording, failure, print)) {
    std::fprintf(stderr, "headless start: %s\n", failure.c_str());
    return false;
  }
  return true;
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

bool Play(const scripted::Recording& recording, const char* path) {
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
  if (!scripted::PlayRecording(recording, Expose,
                               [path](const std::string& label) { PrintPicture(path, label); })) {
    std::fprintf(stderr, "real play on %s: %s\n", path, PlatformError());
    return false;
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
  scripted::Recording recording;
  if (!RecordHeadless(recording)) return 1;
  const bool headlessOnly = argc > 1 && std::strcmp(argv[1], "--headless") == 0;
  if (!headlessOnly) {
    for (const char* path : {"whole", "copy", "picture"}) {
      if (!Play(recording, path)) return 1;
    }
  }
  return 0;
}
