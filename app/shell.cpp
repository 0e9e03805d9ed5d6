#include "app/shell.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "app/scene.h"
#include "platform/platform.h"

namespace {

constexpr int WindowNumber = 0;
constexpr int ScreenX = 0, ScreenY = 0;
constexpr int ScreenWidth = 600, ScreenHeight = 200;
constexpr const char* WindowTitle = "inlcude test";
constexpr std::uint32_t ClearColour = 0;  // black
constexpr float SecondsPerMs = 0.001f;

// The shell's loop state, in one record that StartShell resets.
struct ShellLoop {
  std::uint32_t previousTick = 0;  // 0: no previous pass
  float frameDelta = 0.0f;         // FrameDelta of the latest pass
  // Room for the one line a failed start-up leaves. The reason is copied out
  // before shutdown, since releasing the services may overwrite it.
  char failureLine[512] = {};
};
ShellLoop loop;

void NoteFailure(const char* what, const char* reason) {
  char* line = loop.failureLine;
  // One line whatever the reason holds: it is cut to fit, its line breaks
  // become spaces, and the newline always ends it.
  const std::size_t room = sizeof loop.failureLine - 1;
  if (reason && *reason) {
    std::snprintf(line, room, "button-bench: %s: %s", what, reason);
  } else {
    std::snprintf(line, room, "button-bench: %s", what);
  }
  std::size_t length = 0;
  for (; line[length] != '\0'; ++length) {
    if (line[length] == '\n' || line[length] == '\r') line[length] = ' ';
  }
  line[length] = '\n';
  line[length + 1] = '\0';
}

void NoteFailure(const char* what) {
  NoteFailure(what, PlatformError());
}

// Called from inside the platform, an Xlib call among others, with the
// window system gone: nothing can be shut down, so the line goes out and the
// process ends on the spot.
void EndOnLostDisplay(const char* reason) {
  NoteFailure("lost the display", reason);
  std::fputs(loop.failureLine, stderr);
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace

float FrameDelta(std::uint32_t now, std::uint32_t previousTick) {
  if (previousTick == 0) return 0.0f;
  // The previous pass lies in the past, so a wrap of the counter between the
  // two readings still gives the elapsed time.
  return static_cast<float>(TicksElapsed(previousTick, now)) * SecondsPerMs;
}

float LastFrameDelta() {
  return loop.frameDelta;
}

const char* ShellFailureLine() {
  return loop.failureLine;
}

bool StartShell() {
  loop = ShellLoop{};

  SetDisplayLostHandler(EndOnLostDisplay);
  InitRuntimeServices();
  RegisterPngDecoder();
  PrepareScene();
  // Their results are not checked: a graphics system that did not start shows
  // as a failure to open the screen, and input that did not start reports no
  // keys and a pointer at (0, 0).
  StartSpriteService();
  StartQuadService();
  StartKeyboardService();
  StartMouseService();

  if (!OpenMainWindow(WindowNumber, ScreenX, ScreenY, ScreenWidth, ScreenHeight, WindowTitle)) {
    NoteFailure("cannot open a window");
    return false;
  }
  if (!OpenWindowScreen(MainWindowHandle(WindowNumber), ScreenX, ScreenY, ScreenWidth,
                        ScreenHeight)) {
    NoteFailure("cannot open the drawing screen");
    return false;
  }
  if (!PopulateScene()) {
    NoteFailure("cannot make the button sheet's sprite object");
    return false;
  }
  return true;
}

bool RunFramePass() {
  loop.frameDelta = loop.previousTick != 0 ? FrameDelta(TickCount(), loop.previousTick) : 0.0f;
  loop.previousTick = TickCount();  // a second reading, after the first

  BeginQuadBatch();
  ClearScreen(ClearColour);
  DrawScene();
  EndQuadBatch();
  PresentFrame();  // paces the loop; a lost device is retried by the next pass

  PollKeyboard();
  PollMouse();
  int pointerY = PointerY();
  int pointerX = PointerX();
  int event = NextWindowEvent();
  UpdateScene(event, loop.frameDelta, static_cast<float>(pointerX), static_cast<float>(pointerY));

  return KeyReleased(ScanEscape) != 1;
}

void StopShell() {
  FreeRuntimeServices();
}

int RunShell() {
  bool started = StartShell();
  if (started) {
    while (RunFramePass()) {
    }
  }
  StopShell();
  if (!started) {
    std::fputs(loop.failureLine, stderr);
    return 1;
  }
  return 0;
}
