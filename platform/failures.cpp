// Failures: the reason the last operation failed, and the display lost for
// good. Called from every room of the platform, backends included; calls
// nothing of the platform's.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/internal.h"

namespace platform_internal {

void SetError(const char* format, ...) {
  char* lastError = PlatformRecord().settings.lastError;
  std::va_list args;
  va_start(args, format);
  std::vsnprintf(lastError, sizeof Settings::lastError, format, args);
  va_end(args);
}

void DisplayLost(const char* reason) {
  // Once: a handler that trips over the dead connection again ends here.
  Settings& settings = PlatformRecord().settings;
  if (settings.displayLost != nullptr && !settings.displayLostReported) {
    settings.displayLostReported = true;
    settings.displayLost(reason);
  }
  std::fprintf(stderr, "lost the display: %s\n", reason);
  std::fflush(stderr);
  // Nothing of SDL, the window or the GL context may run any more, and
  // neither may what exit() would run on the way out.
  std::_Exit(1);
}

}  // namespace platform_internal
