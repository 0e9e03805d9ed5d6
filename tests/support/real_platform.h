// Test support: the real platform (SDL2 + OpenGL 3.3 core) on SDL's
// offscreen EGL driver, so no X server is needed, started as the shell
// starts it with a 600 x 200 screen, and that screen read back; the expose
// that driver never sends, queued as a window system would send it. The one
// fixture of the tests that judge the real renderer pixel for pixel.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/null/null_backend.h"
#include "platform/platform.h"
#include "platform/testing.h"

inline constexpr int ScreenW = 600, ScreenH = 200;

// Services, the window and its screen; call through ASSERT_NO_FATAL_FAILURE.
inline void StartRealPlatform() {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  SelectRealMode();
  ASSERT_EQ(InitRuntimeServices(), 1) << PlatformError();
  RegisterPngDecoder();
  StartSpriteService();
  StartQuadService();
  StartKeyboardService();
  StartMouseService();
  ASSERT_EQ(OpenMainWindow(0, 0, 0, ScreenW, ScreenH, "inlcude test"), 1) << PlatformError();
  ASSERT_EQ(OpenWindowScreen(MainWindowHandle(0), 0, 0, ScreenW, ScreenH), 1) << PlatformError();
}

// The window needs repainting, as a window system would say (SDL's offscreen
// driver never does): the event is queued and taken in at once, through
// NextWindowEvent, which leaves the queue empty.
inline void Expose() {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_EXPOSED;
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  while (NextWindowEvent() != EventNone) {
  }
}

class RealPlatform : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartRealPlatform()); }
  void TearDown() override { FreeRuntimeServices(); }

  // The screen as it stands, pending quads drawn, into `screen`.
  void ReadScreen() {
    screen.assign(static_cast<std::size_t>(ScreenW) * ScreenH * 4, 0);
    ASSERT_EQ(ReadScreenPixels(screen.data()), 1);
  }
  // R, G, B, A of pixel (x, y) as last read.
  const std::uint8_t* ScreenPixel(int x, int y) const {
    return &screen[(static_cast<std::size_t>(y) * ScreenW + x) * 4];
  }

  std::vector<std::uint8_t> screen;
};
