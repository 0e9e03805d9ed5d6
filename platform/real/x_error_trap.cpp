// Keeps one creating SDL call (the window, the GL context) from ending the
// process or talking over our own failure line. Xlib's default handler, and
// SDL's safety net that ends in it, print several lines and exit from inside
// the failing call on an X protocol error, so nothing would shut down or
// report; libGL prints its own lines, some even with LIBGL_DEBUG=quiet.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/real/backend_real.h"

namespace platform_internal {
namespace {

struct Trap {
  bool armed = false;
  bool x11 = false;
  XErrorHandler previous = nullptr;
  bool caught = false;
  char xReason[160] = "";
  int savedStderr = -1;  // the real standard error while lines are held back
  int held = -1;         // what was written meanwhile
  char reason[320] = "";
};
Trap trap;

int NoteXError(Display* display, XErrorEvent* error) {
  // The first error is the cause; later ones follow from it.
  if (!trap.caught) {
    char text[96] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::snprintf(trap.xReason, sizeof trap.xReason, "the X server refused request %u.%u: %s",
                  static_cast<unsigned>(error->request_code),
                  static_cast<unsigned>(error->minor_code), text);
    trap.caught = true;
  }
  return 0;
}

void HoldStderr() {
  std::fflush(stderr);
  trap.held = memfd_create("held-stderr", MFD_CLOEXEC);
  if (trap.held < 0) return;
  trap.savedStderr = dup(STDERR_FILENO);
  if (trap.savedStderr < 0 || dup2(trap.held, STDERR_FILENO) < 0) {
    if (trap.savedStderr >= 0) close(trap.savedStderr);
    close(trap.held);
    trap.savedStderr = trap.held = -1;
  }
}

// Puts standard error back; what was held goes on to it when `pass` is set.
// Returns the length of the first held line copied into `line`.
std::size_t ReleaseStderr(bool pass, char* line, std::size_t room) {
  std::size_t length = 0;
  if (trap.held < 0) return 0;
  std::fflush(stderr);
  dup2(trap.savedStderr, STDERR_FILENO);
  close(trap.savedStderr);
  char chunk[512];
  off_t at = 0;
  ssize_t got = 0;
  while ((got = pread(trap.held, chunk, sizeof chunk, at)) > 0) {
    for (ssize_t i = 0; i < got && length + 1 < room && at == 0; ++i) {
      if (chunk[i] == '\n') break;
      line[length++] = chunk[i];
    }
    if (pass && write(STDERR_FILENO, chunk, static_cast<std::size_t>(got)) < 0) break;
    at += got;
  }
  if (room > 0) line[length] = '\0';
  close(trap.held);
  trap.savedStderr = trap.held = -1;
  return length;
}

}  // namespace

void ArmCreationTrap() {
  if (trap.armed) return;
  trap = Trap{};
  const char* driver = SDL_GetCurrentVideoDriver();
  trap.x11 = driver != nullptr && std::strcmp(driver, "x11") == 0;
  if (trap.x11) trap.previous = XSetErrorHandler(NoteXError);
  HoldStderr();
  trap.armed = true;
}

const char* DisarmCreationTrap(SDL_Window* window, const char* sdlFailure) {
  if (!trap.armed) return sdlFailure;
  trap.armed = false;
  if (trap.x11) {
    // Errors of requests still in flight arrive with the next round trip.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE &&
        info.subsystem == SDL_SYSWM_X11 && info.info.x11.display != nullptr) {
      XSync(info.info.x11.display, False);
    }
    XSetErrorHandler(trap.previous);
  }
  const bool failed = trap.caught || sdlFailure != nullptr;
  char line[128];
  const std::size_t lineLength = ReleaseStderr(!failed, line, sizeof line);
  if (!failed) return nullptr;
  // A library's own line usually names the cause better than the error does.
  const char* cause = trap.caught ? trap.xReason : sdlFailure;
  if (lineLength > 0) {
    std::snprintf(trap.reason, sizeof trap.reason, "%s; %s", cause, line);
  } else {
    std::snprintf(trap.reason, sizeof trap.reason, "%s", cause);
  }
  return trap.reason;
}

}  // namespace platform_internal
