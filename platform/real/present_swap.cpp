// The swap path, a GPU's: frames drawn into the window's back buffer and
// swapped, paced by the retrace (swap interval 1) or on Wayland by the
// compositor's frame events. A GPU draws the whole screen for next to
// nothing, so nothing is kept beside the back buffer; where the stack tells
// how many swaps old that buffer is (GLX_EXT_buffer_age, EGL_EXT_buffer_age),
// only the damage since that frame is drawn again (platform/present.cpp),
// else the whole. An expose has the shown frame drawn again first
// (RepaintWindow) and swapped at once.
#include <epoxy/egl.h>
#include <epoxy/glx.h>

#include "platform/real/backend_real.h"

namespace platform_internal {
namespace {

// Set by LearnBackBufferAge before the path opens at each screen's opening.
BackBufferAge ageSource = BackBufferAge::Unknown;

void Close() {
  ageSource = BackBufferAge::Unknown;
}

// The age the stack reports for the current context's draw surface; 0 when
// it reports none. A drawable resized since the last swap has new buffers,
// which report 0.
int QueriedAge() {
  if (glXGetCurrentContext() != nullptr) {
    unsigned age = 0;
    glXQueryDrawable(glXGetCurrentDisplay(), glXGetCurrentDrawable(), GLX_BACK_BUFFER_AGE_EXT,
                     &age);
    return age <= static_cast<unsigned>(MaxTrackedAge) ? static_cast<int>(age) : 0;
  }
  EGLint age = 0;
  const EGLDisplay display = eglGetCurrentDisplay();
  if (display == EGL_NO_DISPLAY ||
      !eglQuerySurface(display, eglGetCurrentSurface(EGL_DRAW), EGL_BUFFER_AGE_EXT, &age)) {
    return 0;
  }
  return age >= 0 && age <= MaxTrackedAge ? age : 0;
}

int BackBufferAgeNow() {
  switch (ageSource) {
    case BackBufferAge::Queried:
      return QueriedAge();
    case BackBufferAge::OneBuffer:
      return 1;  // the one buffer holds the frame presented last
    case BackBufferAge::Unknown:
      break;
  }
  return 0;
}

}  // namespace

void LearnBackBufferAge(BackBufferAge age) {
  ageSource = age;
}

const PresentPathRow SwapPath = {
    .path = PresentPath::Swap,
    .offered = OfferedEverywhere,
    .open = OpenNothing,
    .close = Close,
    .drawDamage = DrawDamageIntoBackBuffer,  // as the copy path draws
    .present = SwapPaced,
    .repaint = SdlSwapNow,
    .readBack = GlReadWindow,
    .backBufferAge = BackBufferAgeNow,
    .resized = NothingToDo,
    .refused = NothingToDo,
};

}  // namespace platform_internal
