// Preloaded into a program linked against libSDL2 (LD_PRELOAD), it passes
// every SDL_GL_SwapWindow on to SDL and then writes the CLOCK_MONOTONIC time
// at which the swap returned, in nanoseconds, one decimal line per swap, to
// the file named by BB_SWAP_LOG. The first line is the first presented frame.
//
// Frame pacing is judged from outside the program this way, so the figures
// hold for the program as shipped, not for an instrumented build.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

using SwapFunction = void (*)(void*);

SwapFunction realSwap = nullptr;
int logFd = -2;  // -2: not opened yet, -1: no log wanted or it cannot be written

void OpenLog() {
  const char* path = std::getenv("BB_SWAP_LOG");
  logFd = -1;
  if (path == nullptr || *path == '\0') return;
  logFd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

void WriteStamp() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::int64_t ns = std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
  char line[32];
  int length = std::snprintf(line, sizeof line, "%lld\n", static_cast<long long>(ns));
  // One write per line with O_APPEND: a reader never sees half a line mixed
  // into another, and nothing is lost when the program is killed.
  if (length > 0 && write(logFd, line, static_cast<std::size_t>(length)) < 0) {
    logFd = -1;
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void SDL_GL_SwapWindow(void* window) {
  if (realSwap == nullptr) {
    realSwap = reinterpret_cast<SwapFunction>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    if (realSwap == nullptr) std::abort();  // preloaded into a program without SDL
  }
  realSwap(window);
  if (logFd == -2) OpenLog();
  if (logFd >= 0) WriteStamp();
}
