// Starts the headless platform as the shell does: services, the window and
// its screen, which reports the present path named `path` when one is given
// (HeadlessSetPresentPath). Call it through ASSERT_NO_FATAL_FAILURE.
#pragma once

#include <gtest/gtest.h>

#include "platform/null/null_backend.h"
#include "platform/platform.h"

// `path`: the present path the screen reports (HeadlessSetPresentPath).
inline void StartHeadlessPlatform(const char* path = "copy") {
  SelectHeadlessMode();
  ASSERT_EQ(InitRuntimeServices(), 1);
  ASSERT_EQ(HeadlessSetPresentPath(path), 1) << path;
  RegisterPngDecoder();
  StartSpriteService();
  StartQuadService();
  StartKeyboardService();
  StartMouseService();
  ASSERT_EQ(OpenMainWindow(0, 0, 0, 600, 200, "inlcude test"), 1);
  ASSERT_EQ(OpenWindowScreen(MainWindowHandle(0), 0, 0, 600, 200), 1);
}
