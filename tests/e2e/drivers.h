// The display drivers every end-to-end case runs on, and the start of a
// session that turns a missing display server into a skip with its reason
// (never a silent pass) and any later failure into a failure.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"

inline const auto BothDrivers = ::testing::Values(Driver::X11, Driver::Wayland);

struct DriverTestName {
  std::string operator()(const ::testing::TestParamInfo<Driver>& info) const {
    return DriverName(info.param);
  }
};

inline void PrintTo(Driver driver, std::ostream* os) {
  *os << ::DriverName(driver);
}

// Use as: START_SESSION_OR_SKIP(session, driver, env); in SetUp or a test.
#define START_SESSION_OR_SKIP(session, driver, env)                               \
  do {                                                                            \
    std::string whyNot_;                                                          \
    bool serverMissing_ = false;                                                  \
    if (!StartSession(session, driver, env, &whyNot_, &serverMissing_)) {         \
      if (serverMissing_ && (driver) == Driver::Wayland) GTEST_SKIP() << whyNot_; \
      FAIL() << whyNot_;                                                          \
    }                                                                             \
  } while (false)
