// The reference the program is measured against: an SDL2 + OpenGL 3.3 window
// of the same size that only clears and presents, paced the way the program
// paces itself. Whatever the program costs beyond this is its own.
//
// Ends on the release of Escape (as the program does) or on SIGTERM.
#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void OnTerminate(int) {
  stopRequested = 1;
}

std::int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

void SleepUntil(std::int64_t deadlineNs) {
  timespec when{};
  when.tv_sec = static_cast<time_t>(deadlineNs / 1000000000);
  when.tv_nsec = static_cast<long>(deadlineNs % 1000000000);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) != 0) {
  }
}

// Where the swap does not wait for the retrace (Xvfb, llvmpipe) the loop waits
// for the next refresh tick itself: absolute deadlines, so that sleep overshoot
// does not add up, and a fresh start after a stall instead of a burst of
// catch-up frames.
// A driver that accepts swap interval 1 may still return from swaps at once;
// a run of swaps shorter than half a period switches to sleeping as well.
constexpr int ShortSwapsBeforePacing = 8;

struct Pacer {
  bool selfPaced = false;
  std::int64_t periodNs = 0;
  std::int64_t nextNs = 0;
  std::int64_t lastSwapNs = 0;
  int shortSwaps = 0;
};

// Paced like the program: the frame is rasterised before the wait and the
// swap lands on the deadline.
void WaitForDeadline(Pacer& pacer) {
  if (!pacer.selfPaced) return;
  glFinish();
  const std::int64_t now = MonotonicNs();
  pacer.nextNs = pacer.nextNs == 0 ? now : pacer.nextNs + pacer.periodNs;
  if (now - pacer.nextNs > pacer.periodNs) {
    pacer.nextNs = now;
  } else if (pacer.nextNs > now) {
    SleepUntil(pacer.nextNs);
  }
}

// Notices a driver whose swaps return at once and switches to sleeping.
void NoteSwap(Pacer& pacer) {
  if (pacer.selfPaced) return;
  const std::int64_t now = MonotonicNs();
  bool isShort = pacer.lastSwapNs != 0 && now - pacer.lastSwapNs < pacer.periodNs / 2;
  pacer.shortSwaps = isShort ? pacer.shortSwaps + 1 : 0;
  pacer.lastSwapNs = now;
  if (pacer.shortSwaps >= ShortSwapsBeforePacing) pacer.selfPaced = true;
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

  Pacer pacer;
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
    WaitForDeadline(pacer);
    SDL_GL_SwapWindow(window);
    NoteSwap(pacer);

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
