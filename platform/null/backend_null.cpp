// The null backend: no window, no GL and no system clock unless asked. What
// the real backend gets from the window system comes from the script in
// platform/null/null_backend.h instead (ticks, keys, pointer motion, focus, window
// messages), and every quad handed to the device goes to the recorder.
#include <algorithm>
#include <climits>
#include <exception>
#include <vector>

#include "platform/internal.h"

namespace platform_internal {
namespace {

// The script, the recorder and the texture names live in the platform's
// state record (Script in state.h) and go with its reset.
Script& TheScript() {
  return PlatformRecord().script;
}

bool Start() {
  return true;
}

bool OpenWindow(int, int, int, int, const char*) {
  return true;
}

void Nothing() {}

// No system handle; any non-zero value stands for window 0.
std::intptr_t WindowHandle() {
  return 1;
}

void SetRelativeMouse(bool) {}

// What SDL's pump does with the same events.
void PumpEvents() {
  Script& script = TheScript();
  if (const char* reason = script.lostDisplay) DisplayLost(reason);
  if (script.exposed) {
    script.exposed = false;
    RepaintWindow();
    PushMessage(WindowMessage::Other);
  }
}

bool WindowShown() {
  return TheScript().windowShown;
}

// The null device shows screens as large as its largest texture, which a
// test may set (SetDeviceTextureLimit); MaxSpriteSide unless it does.
bool OpenScreen(int width, int height) {
  const int side = PlatformRecord().sprites.deviceTextureSide;
  if (width > side || height > side) {
    SetError("screen %d x %d is larger than the device shows (%d a side)", width, height, side);
    return false;
  }
  TheScript().path = TheScript().nextPath;
  return true;
}

std::uint32_t UploadTexture(std::uint32_t texture, int, int, const std::uint8_t*) {
  return texture != 0 ? texture : ++TheScript().lastTexture;
}

void DeleteTexture(std::uint32_t) {}

void DrawSteps(const QuadVertex*, std::size_t, const FrameStep*, std::size_t, std::size_t) {}

void DrawDamage(const QuadVertex*, std::size_t, const FrameStep*, std::size_t, const Damage&) {}

// By default it keeps the screen as a copy-sub window does, so the headless
// runs take the damage path and its figures come out as on X11; a test may
// ask for any other path, whose decisions then run as on a real stack.
PresentPath Path() {
  return TheScript().path;
}

// The copy and picture paths keep the frame on screen; the swap path's
// buffer is as old as the script says; the whole path's holds nothing.
int Age() {
  const Script& script = TheScript();
  if (script.path == PresentPath::Swap) return script.bufferAge;
  return script.path == PresentPath::Whole ? 0 : 1;
}

std::uint64_t PresentPaced(const Damage& damage) {
  std::uint64_t pixels = 0;
  for (int i = 0; i < damage.count; ++i) pixels += Area(damage.rects[i]);
  return pixels;
}

bool ReadScreen(std::uint8_t*) {
  return false;
}

// Only the null backend records: a real run would keep every quad of every
// frame and grow without end.
void QuadQueued(const QuadVertex* vertices, int sprite, int blendSrc, int blendDst) {
  if (!PlatformRecord().settings.recording) return;
  RecordedQuad r;
  std::copy(vertices, vertices + 4, r.vertices);
  r.sprite = sprite;
  r.blendSrc = blendSrc;
  r.blendDst = blendDst;
  try {
    TheScript().recorded.push_back(r);
  } catch (const std::exception&) {
    SetError("out of memory for the quad recorder");  // the quad goes unrecorded
  }
}

Tick ScriptedTickCount() {
  const ScriptedClock& clock = TheScript().clock;
  return clock.real ? MonotonicTick() : clock.tick;
}

// Adds without overflowing: a script may pile up any amount of motion.
int SaturatingAdd(int a, int b) {
  long long sum = static_cast<long long>(a) + b;
  return static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}

}  // namespace

const Backend NullBackend = {
    .start = Start,
    .stop = Nothing,
    .openWindow = OpenWindow,
    .closeWindow = Nothing,
    .windowHandle = WindowHandle,
    .pumpEvents = PumpEvents,
    .setRelativeMouse = SetRelativeMouse,
    .openScreen = OpenScreen,
    .closeScreen = Nothing,
    .uploadTexture = UploadTexture,
    .deleteTexture = DeleteTexture,
    .drawSteps = DrawSteps,
    .drawDamage = DrawDamage,
    .readScreen = ReadScreen,
    .quadQueued = QuadQueued,
    .presentPath = Path,
    .backBufferAge = Age,
    .presentPaced = PresentPaced,
    .waitPaced = Nothing,
    .presentNow = Nothing,
    .windowShown = WindowShown,
    .tickCount = ScriptedTickCount,
};

}  // namespace platform_internal

using namespace platform_internal;

void HeadlessSetTick(std::uint32_t tick) {
  TheScript().clock.tick = tick;
}
void HeadlessAdvanceTick(std::uint32_t ms) {
  TheScript().clock.tick += ms;
}
void HeadlessUseRealClock(bool on) {
  TheScript().clock.real = on;
}

void HeadlessSetKey(int scanCode, bool down) {
  if (scanCode >= 0 && scanCode < 256) Raw().keys[scanCode] = down ? 1 : 0;
}

void HeadlessMovePointer(int dx, int dy) {
  RawInput& raw = Raw();
  raw.pendingDx = SaturatingAdd(raw.pendingDx, dx);
  raw.pendingDy = SaturatingAdd(raw.pendingDy, dy);
}

void HeadlessSetFocus(bool focused) {
  Raw().focused = focused;
}

void HeadlessQueueMessage(WindowMessage message) {
  PushMessage(message);
}

void HeadlessSetWindowShown(bool shown) {
  TheScript().windowShown = shown;
}

void HeadlessExposeWindow() {
  TheScript().exposed = true;
}

int HeadlessSetPresentPath(const char* name) {
  return PathNamed(name, TheScript().nextPath) ? 1 : 0;
}

void HeadlessSetBufferAge(int age) {
  TheScript().bufferAge = age;
}

void HeadlessLoseDisplay(const char* reason) {
  TheScript().lostDisplay = reason;
}

std::size_t RecordedQuadCount() {
  return TheScript().recorded.size();
}
const RecordedQuad& RecordedQuadAt(std::size_t index) {
  return TheScript().recorded.at(index);
}
void ClearRecordedQuads() {
  TheScript().recorded.clear();
}
void SetQuadRecording(bool on) {
  PlatformRecord().settings.recording = on;
}
