// Which present path the stack under the window offers, and the copy of
// rectangles from the back buffer to the window on GLX.
//
// GLX_MESA_copy_sub_buffer copies a rectangle of the back buffer to the
// window without swapping, so the back buffer keeps every pixel of the
// picture on screen and only the damage needs drawing (Xvfb's GLX offers it;
// GLX_EXT_buffer_age reports 0 there). EGL on these stacks offers neither
// buffer age nor swap-with-damage nor preserved swaps, so after a swap the
// back buffer holds nothing defined: there a picture kept in a texture is
// the only partial path. SDL's offscreen window is a single pbuffer that
// shows what is drawn into it, so it keeps the screen as a copy-sub window
// does and needs no copy.
#include <SDL.h>
#include <epoxy/glx.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/real/backend_real.h"

namespace platform_internal {
namespace {

struct CopyTarget {
  Display* display = nullptr;  // null: nothing to copy (the offscreen pbuffer)
  GLXDrawable drawable = 0;
};

// Set by ChoosePresentPath at each screen's opening; back to Presenter{},
// its log closed, by ForgetPresentPath at the screen's closing.
struct Presenter {
  CopyTarget copyTarget;
  int swapLog = -2;  // the BB_SWAP_LOG file: -2 not opened yet, -1 none
};
Presenter presenter;

bool DriverIs(const char* name) {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::strcmp(driver, name) == 0;
}

// The GLX display and window of SDL's context, where it has one that copies
// sub-rectangles; false otherwise.
bool GlxCopyTarget(CopyTarget& target) {
  if (!DriverIs("x11")) return false;
  // SDL's X11 driver may run EGL instead (SDL_VIDEO_X11_FORCE_EGL); then no
  // GLX context is current.
  if (glXGetCurrentContext() == nullptr) return false;
  Display* display = glXGetCurrentDisplay();
  const GLXDrawable drawable = glXGetCurrentDrawable();
  if (display == nullptr || drawable == 0) return false;
  if (!epoxy_has_glx_extension(display, DefaultScreen(display), "GLX_MESA_copy_sub_buffer")) {
    return false;
  }
  target.display = display;
  target.drawable = drawable;
  return true;
}

// BB_SWAP_LOG names the file in which the benchmarks' swap shim stamps each
// SDL_GL_SwapWindow; the copy path presents without one, so it stamps its
// presents there itself, in the shim's format (CLOCK_MONOTONIC nanoseconds,
// one line each, appended), and the pacing figures stay comparable.
void StampPresent() {
  int& log = presenter.swapLog;
  if (log == -2) {
    const char* path = std::getenv("BB_SWAP_LOG");
    log = path != nullptr && *path != '\0'
              ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644)
              : -1;
  }
  if (log < 0) return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  char line[32];
  const int length = std::snprintf(line, sizeof line, "%lld\n",
                                   static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
  if (length > 0 && write(log, line, static_cast<std::size_t>(length)) < 0) {
    close(log);
    log = -1;
  }
}

bool CopyAvailable(CopyTarget& target) {
  target = CopyTarget{};
  return DriverIs("offscreen") || GlxCopyTarget(target);
}

}  // namespace

PresentPath ChoosePresentPath(bool pictureLayout) {
  const char* asked = std::getenv("BB_PRESENT");
  CopyTarget target;
  const bool copy = CopyAvailable(target);
  PresentPath path =
      copy ? PresentPath::Copy : (pictureLayout ? PresentPath::Picture : PresentPath::Whole);
  if (asked != nullptr && std::strcmp(asked, "whole") == 0) path = PresentPath::Whole;
  if (asked != nullptr && std::strcmp(asked, "picture") == 0 && pictureLayout) {
    path = PresentPath::Picture;
  }
  presenter.copyTarget = path == PresentPath::Copy ? target : CopyTarget{};
  return path;
}

void ForgetPresentPath() {
  if (presenter.swapLog >= 0) close(presenter.swapLog);
  presenter = Presenter{};
}

std::uint64_t CopyToWindow(const Damage& damage) {
  const CopyTarget& copyTarget = presenter.copyTarget;
  int drawableWidth = 0, drawableHeight = 0;
  SdlDrawableSize(drawableWidth, drawableHeight);
  const Services& s = ServicesRecord();
  if (damage.whole && copyTarget.display != nullptr) {
    // All of the drawable: a larger one's border was blackened with the frame.
    glXCopySubBufferMESA(copyTarget.display, copyTarget.drawable, 0, 0, drawableWidth,
                         drawableHeight);
    StampPresent();
    return static_cast<std::uint64_t>(drawableWidth) * static_cast<std::uint64_t>(drawableHeight);
  }
  const int bottom = drawableHeight - s.screenY - s.screenHeight;
  std::uint64_t pixels = 0;
  for (int i = 0; i < damage.count; ++i) {
    const ScreenRect& r = damage.rects[i];
    // GL rows run up from the drawable's bottom.
    if (copyTarget.display != nullptr) {
      glXCopySubBufferMESA(copyTarget.display, copyTarget.drawable, s.screenX + r.x,
                           bottom + s.screenHeight - r.y - r.height, r.width, r.height);
    }
    pixels += static_cast<std::uint64_t>(Area(r));
  }
  if (copyTarget.display == nullptr) glFlush();
  StampPresent();
  return pixels;
}

}  // namespace platform_internal
