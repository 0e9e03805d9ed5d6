// A headless platform started as the shell starts it, for each test.
#pragma once

#include <gtest/gtest.h>

#include "platform/headless.h"

class HeadlessPlatform : public ::testing::Test {
 protected:
  void SetUp() override {
    SelectHeadlessMode();
    ASSERT_EQ(InitRuntimeServices(), 1);
    RegisterPngDecoder();
    StartSpriteService();
    StartQuadService();
    StartKeyboardService();
    StartMouseService();
    ASSERT_EQ(OpenMainWindow(0, 0, 0, 600, 200, "inlcude test"), 1);
    ASSERT_EQ(OpenWindowScreen(MainWindowHandle(0), 0, 0, 600, 200), 1);
  }
  void TearDown() override { FreeRuntimeServices(); }
};
