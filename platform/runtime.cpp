// Services, the choice of backend, the state record and its reset, the
// tick counter and sound.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/internal.h"

namespace platform_internal {

void ResetPlatformState() {
  PlatformState& state = PlatformRecord();
  const Settings kept = state.settings;
  state = PlatformState{};
  state.settings = kept;
}

}  // namespace platform_internal

using namespace platform_internal;

namespace {

// A diagnostic for benchmarks: what the run's presents cost, one line.
void ReportPresentStats() {
  const char* asked = std::getenv("BB_PRESENT_STATS");
  if (asked == nullptr || std::strcmp(asked, "1") != 0) return;
  const PresentFigures& stats = PlatformRecord().stats;
  std::fprintf(stderr,
               "button-bench: present stats: presents %llu partial %llu pixels_redrawn %llu "
               "quad_pixels %llu pixels_presented %llu\n",
               static_cast<unsigned long long>(ServicesRecord().presents),
               static_cast<unsigned long long>(stats.partialPresents),
               static_cast<unsigned long long>(stats.pixelsRedrawn),
               static_cast<unsigned long long>(stats.quadPixels),
               static_cast<unsigned long long>(stats.pixelsPresented));
}

}  // namespace

void SetDisplayLostHandler(DisplayLostHandler handler) {
  PlatformRecord().settings.displayLost = handler;
}

void SelectHeadlessMode() {
  PlatformRecord().settings.selected = &NullBackend;
}
void SelectRealMode() {
  PlatformRecord().settings.selected = &RealBackend;
}

const char* PlatformError() {
  return PlatformRecord().settings.lastError;
}

int InitRuntimeServices() {
  Services& s = ServicesRecord();
  if (s.base) return 1;
  PlatformRecord().settings.lastError[0] = '\0';
  s = Services{};
  s.backend = PlatformRecord().settings.selected;
  bool started = false;
  try {
    started = s.backend->start();  // the real one reads the environment into strings first
  } catch (const std::exception&) {
    SetError("out of memory");
  }
  if (!started) return 0;
  ResetInput();
  ClearMessages();
  ResetBlending();
  s.base = true;
  return 1;
}

int RegisterPngDecoder() {
  ServicesRecord().png = true;
  return 1;
}

namespace {

// The services above the base ones only note that they run; what they serve
// is set up when the window and the screen open.
int StartService(bool Services::*flag) {
  Services& s = ServicesRecord();
  if (!s.base) {
    SetError("the base services are not running");
    return 0;
  }
  if (flag != nullptr) s.*flag = true;
  return 1;
}

}  // namespace

// Sprites need nothing but the base services: no flag, only the check.
int StartSpriteService() {
  return StartService(nullptr);
}

int StartQuadService() {
  return StartService(&Services::quads);
}

int StartKeyboardService() {
  return StartService(&Services::keyboard);
}

int StartMouseService() {
  return StartService(&Services::mouse);
}

// What the backend holds goes back to it in release order; everything the
// platform itself keeps (sprites, quads, messages, input, the script) goes
// with the state record's reset.
void FreeRuntimeServices() {
  const Services& s = ServicesRecord();
  if (s.base) ReportPresentStats();
  // Sounds: none are ever loaded, so there is nothing to release.
  if (s.mouse && s.window) s.backend->setRelativeMouse(false);
  if (s.screen) {
    ForgetAllTextures();
    s.backend->closeScreen();
  }
  if (s.window) s.backend->closeWindow();
  if (s.base) s.backend->stop();
  ResetPlatformState();
}

std::uint32_t TickCount() {
  // The clock runs with or without services: it is the selected backend's.
  return PlatformRecord().settings.selected->tickCount();
}

int PlaySound(int /*sound*/) {
  // This program loads no sounds, so no id has one and nothing plays.
  return 0;
}
