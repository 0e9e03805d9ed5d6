// The window and its screen: the shared checks and state, and the present-skip
// decision, with the device work left to the running backend.
#include "platform/internal.h"

using namespace platform_internal;

int OpenMainWindow(int number, int x, int y, int width, int height, const char* title) {
  Services& s = ServicesRecord();
  if (!s.base) {
    SetError("the base services are not running");
    return 0;
  }
  if (number != 0) {
    SetError("only window 0 exists");
    return 0;
  }
  if (s.window) {
    SetError("window 0 is already open");
    return 0;
  }
  if (width <= 0 || height <= 0) {
    SetError("window size %d x %d is not valid", width, height);
    return 0;
  }
  if (!s.backend->openWindow(x, y, width, height, title ? title : "")) return 0;
  s.window = true;
  ClearMessages();
  return 1;
}

std::intptr_t MainWindowHandle(int number) {
  const Services& s = ServicesRecord();
  if (number != 0 || !s.window) return 0;
  return s.backend->windowHandle();
}

int OpenWindowScreen(std::intptr_t window, int x, int y, int width, int height) {
  Services& s = ServicesRecord();
  if (!s.window || window == 0 || window != MainWindowHandle(0)) {
    SetError("no such window");
    return 0;
  }
  if (s.screen) {
    SetError("the window's screen is already open");
    return 0;
  }
  if (width <= 0 || height <= 0 || width > MaxImageSide || height > MaxImageSide || x < 0 ||
      y < 0) {
    SetError("screen %d x %d at (%d, %d) is not valid", width, height, x, y);
    return 0;
  }
  if (!s.backend->openScreen(width, height)) return 0;
  s.screen = true;
  s.screenX = x;
  s.screenY = y;
  s.screenWidth = width;
  s.screenHeight = height;
  s.frameDrawn = false;
  s.repaintPending = false;
  ForgetShownFrame();
  ResetBlending();
  return 1;
}

void ClearScreen(std::uint32_t colour) {
  if (!ServicesRecord().screen) return;
  RecordClear(colour);
}

// A frame equal to the one on screen costs no drawing and no swap, but still
// waits for its refresh deadline, so that the loop keeps its pace.
int PresentFrame() {
  Services& s = ServicesRecord();
  if (!s.screen) {
    SetError("no screen is open");
    return 0;
  }
  if (!s.repaintPending && FrameIsOnScreen()) {
    s.backend->waitPaced();
    FrameWasSkipped();
    return 1;
  }
  FlushQuadBatch();
  s.backend->swapPaced();
  FrameWasShown();
  s.repaintPending = false;
  ++s.presents;
  return 1;
}

namespace platform_internal {

void RepaintWindow() {
  Services& s = ServicesRecord();
  if (!s.screen) return;
  // Drawing the old frame now would spoil the one under way in the back buffer.
  if (s.frameDrawn || !RedrawShownFrame()) {
    s.repaintPending = true;
    return;
  }
  s.backend->swapNow();
}

}  // namespace platform_internal
