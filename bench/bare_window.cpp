// The reference the program is measured against: an SDL2 + OpenGL 3.3 window
// of the same size that only clears and presents, paced the way the program
// paces itself. Whatever the program costs beyond this is its own.
//
// Ends on the release of Escape (as the program does) or on SIGTERM.
#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <csignal>
#include <cstdio>

#include "bench/pacer.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void OnTerminate(int) {
  stopRequested = 1;
}

}  // namespace

int main() {
  std::signal(SIGTERM, OnTerminate);
  std::signal(SIGINT, OnTerminate);

  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "bb-bare-window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

  SDL_Window* window = SDL_CreateWindow("bare window", 0, 0, 600, 200, SDL_WINDOW_OPENGL);
  if (window == nullptr) {
    std::fprintf(stderr, "bb-bare-window: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (context == nullptr) {
    std::fprintf(stderr, "bb-bare-window: %s\n", SDL_GetError());
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 1;
  }

  bench::Pacer pacer;
  pacer.selfPaced = SDL_GL_SetSwapInterval(1) != 0;
  SDL_DisplayMode mode{};
  int refresh = 60;
  if (SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate > 0) {
    refresh = mode.refresh_rate;
  }
  pacer.periodNs = 1000000000 / refresh;

  glViewport(0, 0, 600, 200);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);

  bool running = true;
  while (running && stopRequested == 0) {
    glClear(GL_COLOR_BUFFER_BIT);
    bench::WaitForDeadline(pacer);
    SDL_GL_SwapWindow(window);
    bench::NoteSwap(pacer);

    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
      if (event.type == SDL_KEYUP && event.key.keysym.scancode == SDL_SCANCODE_ESCAPE) {
        running = false;
      }
    }
  }

  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
