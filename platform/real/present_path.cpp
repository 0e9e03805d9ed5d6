// The present paths as a table: which one the stack under the window offers,
// chosen when the screen opens, and the one open. Each path is one file with
// its row (platform/real/backend_real.h, PresentPathRow); the backend table
// hands drawDamage, presentPaced, presentNow, readScreen and backBufferAge
// to the open row. Which row the stack takes, and how its swaps are paced,
// is ChoosePresent's (platform/present_choice.cpp), from what is read here.
#include <SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <epoxy/glx.h>

#include <cstdlib>
#include <cstring>

#include "platform/real/backend_real.h"

namespace platform_internal {
namespace {

// By PresentPath's value.
constexpr const PresentPathRow* Rows[] = {&WholePath, &CopyPath, &PicturePath, &SwapPath};

// Set by OpenPresentPath at each screen's opening, back to null by
// ClosePresentPath at its closing.
const PresentPathRow* openPath = nullptr;

bool TryOpen(const PresentChoice& choice, int width, int height) {
  const PresentPathRow& row = *Rows[static_cast<int>(choice.path)];
  if (choice.path == PresentPath::Swap) LearnBackBufferAge(choice.age);
  if (!row.offered() || !row.open(width, height)) return false;
  openPath = &row;
  return true;
}

// What the stack under the current context offers the choice.
StackReport ReadStack() {
  StackReport stack;
  stack.renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  stack.videoDriver = SDL_GetCurrentVideoDriver();
  stack.pictureLayout = PicturePath.offered();
  stack.asked = std::getenv("BB_PRESENT");
  const bool x11 = stack.videoDriver != nullptr && std::strcmp(stack.videoDriver, "x11") == 0;
  // SDL's X11 driver may run EGL instead (SDL_VIDEO_X11_FORCE_EGL); then no
  // GLX context is current.
  Display* glx = x11 && glXGetCurrentContext() != nullptr ? glXGetCurrentDisplay() : nullptr;
  if (glx != nullptr) {
    stack.glx = true;
    stack.copySubBuffer =
        epoxy_has_glx_extension(glx, DefaultScreen(glx), "GLX_MESA_copy_sub_buffer");
    stack.bufferAge = epoxy_has_glx_extension(glx, DefaultScreen(glx), "GLX_EXT_buffer_age");
  } else if (EGLDisplay egl = eglGetCurrentDisplay(); egl != EGL_NO_DISPLAY) {
    stack.bufferAge = epoxy_has_egl_extension(egl, "EGL_EXT_buffer_age");
  }
  return stack;
}

// The choice, opened: a path that does not open after all (the picture's
// framebuffer incomplete) is chosen again without the picture, then whole.
PresentChoice ChooseAndOpen(int width, int height) {
  StackReport stack = ReadStack();
  PresentChoice choice = ChoosePresent(stack);
  if (TryOpen(choice, width, height)) return choice;
  stack.pictureLayout = false;
  choice = ChoosePresent(stack);
  if (TryOpen(choice, width, height)) return choice;
  stack.asked = "whole";
  choice = ChoosePresent(stack);
  TryOpen(choice, width, height);
  return choice;
}

// The whole path in place of the open one, paced as the choice paces it.
PresentChoice ChooseAndOpenWhole(StackReport stack) {
  const Services& s = ServicesRecord();
  stack.asked = "whole";
  const PresentChoice choice = ChoosePresent(stack);
  ClosePresentPath();
  TryOpen(choice, s.screenWidth, s.screenHeight);
  return choice;
}

}  // namespace

bool OpenPresentPath(int width, int height) {
  openPath = nullptr;
  const PresentChoice choice = ChooseAndOpen(width, height);
  SdlPaceFrames(choice.pacing);
  if (glGetError() != GL_NO_ERROR) {
    SetError("OpenGL failed while setting up the screen");
    ClosePresentPath();
    GlCloseScreen();
    return false;
  }
  return true;
}

void ClosePresentPath() {
  if (openPath != nullptr) openPath->close();
  openPath = nullptr;
}

const PresentPathRow& OpenPath() {
  return openPath != nullptr ? *openPath : WholePath;
}

void DropToWholePath() {
  const PresentChoice choice = ChooseAndOpenWhole(ReadStack());
  SdlPaceFrames(choice.pacing);
}

}  // namespace platform_internal
