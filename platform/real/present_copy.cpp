// The copy path: frames drawn into the window's back buffer only where they
// changed, never swapped, and those rectangles copied to the window on the
// deadline; an expose has the whole back buffer copied again.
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

// Set by Open at each screen's opening on this path; back to Copy{}, its
// log closed, by Close at the screen's closing.
struct Copy {
  CopyTarget copyTarget;
  int swapLog = -2;  // the BB_SWAP_LOG file: -2 not opened yet, -1 none
};
Copy copy;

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
  int& log = copy.swapLog;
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

bool Offered() {
  CopyTarget target;
  return DriverIs("offscreen") || GlxCopyTarget(target);
}

bool Open(int, int) {
  copy = Copy{};
  GlxCopyTarget(copy.copyTarget);  // none on the offscreen pbuffer
  return true;
}

void Close() {
  if (copy.swapLog >= 0) close(copy.swapLog);
  copy = Copy{};
}

// Copies the damage's rectangles of the back buffer to the window (all of
// the drawable for a whole-screen damage); returns the pixels copied.
std::uint64_t CopyToWindow(const Damage& damage) {
  const CopyTarget& copyTarget = copy.copyTarget;
  if (damage.whole && copyTarget.display != nullptr) {
    // All of the drawable: a larger one's border was blackened with the frame.
    int drawableWidth = 0, drawableHeight = 0;
    GlDrawableSize(drawableWidth, drawableHeight);
    glXCopySubBufferMESA(copyTarget.display, copyTarget.drawable, 0, 0, drawableWidth,
                         drawableHeight);
    StampPresent();
    return static_cast<std::uint64_t>(drawableWidth) * static_cast<std::uint64_t>(drawableHeight);
  }
  std::uint64_t pixels = 0;
  for (int i = 0; i < damage.count; ++i) {
    const ScreenRect& r = damage.rects[i];
    if (copyTarget.display != nullptr) {
      const ScreenRect rows = WindowRows(r);
      glXCopySubBufferMESA(copyTarget.display, copyTarget.drawable, rows.x, rows.y, rows.width,
                           rows.height);
    }
    pixels += static_cast<std::uint64_t>(Area(r));
  }
  if (copyTarget.display == nullptr) glFlush();
  StampPresent();
  return pixels;
}

// Copies do not wait for the refresh: the path keeps its own deadlines.
std::uint64_t Present(const Damage& damage) {
  GlFinish();
  SdlWaitPaced();
  return CopyToWindow(damage);
}

// A swap makes Mesa's software GLX read the window's size again at the next
// draw; a copy of rectangles never does, so its back buffer, and the shared
// image it copies from, would keep the size they had, and a rectangle placed
// by the window's new size would lie outside them (the X server refuses the
// copy). So the window's new size is taken by one swap before the frame
// drawn at it: it shows the back buffer, which holds the picture on screen
// already.
void Resized() {
  SdlSwapNow();
}

void Repaint() {
  Damage whole;
  DamageWholeScreen(whole, ServicesRecord().screenWidth, ServicesRecord().screenHeight);
  CopyToWindow(whole);
}

// The back buffer, never swapped, holds the frame on screen.
int Age() {
  return 1;
}

}  // namespace

const PresentPathRow CopyPath = {
    .path = PresentPath::Copy,
    .offered = Offered,
    .open = Open,
    .close = Close,
    // Scissored clears: a blit into the window's back buffer is no copy of
    // rows on llvmpipe (docs/architecture.md, "Presenting only what changed").
    .drawDamage = DrawDamageIntoBackBuffer,
    .present = Present,
    .repaint = Repaint,
    .readBack = GlReadWindow,
    .backBufferAge = Age,
    .resized = Resized,
    // The back buffer holds the whole frame.
    .refused = SdlSwapNow,
};

}  // namespace platform_internal
