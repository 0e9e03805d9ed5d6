// A headless platform started as the shell starts it, for each test.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/headless_platform.h"

class HeadlessPlatform : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartHeadlessPlatform(PathAsked())); }
  virtual const char* PathAsked() { return "copy"; }  // the present path the screen reports
  void TearDown() override { FreeRuntimeServices(); }
};
