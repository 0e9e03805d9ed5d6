// Settings for Mesa made before the first GL call, each only where the user
// has not chosen otherwise.
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/real/backend_real.h"

namespace platform_internal {
namespace {

// Mesa maps a sparse index in its shader cache directory and writes into it
// at the first shader compile; on a file system that cannot give it those
// blocks the process dies of SIGBUS. Room for the index with some to spare
// (its size: docs/architecture.md).
constexpr unsigned long long ShaderCacheRoom = 4ull << 20;

// The directory Mesa would use, as Mesa finds it: $XDG_CACHE_HOME, else the
// user's home from the password database.
std::string ShaderCacheDirectory() {
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"))
    return std::string(xdg) + "/mesa_shader_cache";
  const passwd* user = getpwuid(getuid());
  if (user == nullptr || user->pw_dir == nullptr) return "";
  return std::string(user->pw_dir) + "/.cache/mesa_shader_cache";
}

// True when the directory, or the nearest one above it that exists (Mesa
// creates the rest), takes a write and has room for the cache's index.
bool CanHoldShaderCache(std::string path) {
  struct stat found {};
  while (stat(path.c_str(), &found) != 0) {
    const std::string::size_type slash = path.find_last_of('/');
    if (errno != ENOENT || slash == std::string::npos) return false;
    path = slash == 0 ? "/" : path.substr(0, slash);
  }
  if (!S_ISDIR(found.st_mode)) return false;
  if (access(path.c_str(), W_OK | X_OK) != 0) return false;
  struct statvfs room {};
  if (statvfs(path.c_str(), &room) != 0) return false;
  return static_cast<unsigned long long>(room.f_bavail) * room.f_frsize >= ShaderCacheRoom;
}

}  // namespace

void PrepareMesaEnvironment() {
  // Mesa's software rasteriser starts one thread per CPU. For one 600 x 200
  // screen their wake-ups cost far more than the rasterising they share
  // (37% of a core at 60 Hz on 15 CPUs, 13% without them), so rasterise on
  // the calling thread. Hardware drivers do not read this.
  setenv("LP_NUM_THREADS", "0", 0);
  // libGL's own error lines; what failed reaches the user as our one line.
  setenv("LIBGL_DEBUG", "quiet", 0);
  // The shader cache shortens the start-up on llvmpipe (by how much:
  // docs/architecture.md), so it stays on wherever it can work.
  for (const char* chosen : {"MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DISABLE",
                             "MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR"}) {
    if (std::getenv(chosen) != nullptr) return;
  }
  if (!CanHoldShaderCache(ShaderCacheDirectory())) setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
}

}  // namespace platform_internal
