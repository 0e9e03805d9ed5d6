// The window and its screen: the shared checks and state of opening them,
// and the frame's clear (presenting: present.cpp), with the device work left
// to the running backend.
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
  // How large a screen can be is the device's to say (the backend's
  // openScreen), not a number of ours.
  if (width <= 0 || height <= 0 || x < 0 || y < 0) {
    SetError("screen %d x %d at (%d, %d) is not valid", width, height, x, y);
    return 0;
  }
  // The backend may lay its own targets out as the window is (its picture).
  s.screenX = x;
  s.screenY = y;
  if (!s.backend->openScreen(width, height)) return 0;
  s.screen = true;
  s.screenWidth = width;
  s.screenHeight = height;
  s.frameDrawn = false;
  s.repaintPending = false;
  if (!ForgetShownFrame()) {
    s.backend->closeScreen();
    s.screen = false;
    return 0;
  }
  ResetBlending();
  return 1;
}

void ClearScreen(std::uint32_t colour) {
  if (!ServicesRecord().screen) return;
  RecordClear(colour);
}
