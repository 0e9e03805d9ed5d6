#include <cstdio>
#include <cstring>

#include "app/shell.h"

namespace {

constexpr const char* HelpText =
    "Usage: button-bench [--help | --version]\n"
    "\n"
    "A test bench for on-screen buttons drawn with hardware-accelerated sprites:\n"
    "one window with a row of five round buttons, driven by mouse and keyboard.\n"
    "Releasing Escape in the window ends it. It takes no arguments: any other\n"
    "than these two is ignored. See button-bench(1).\n"
    "\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n";

}  // namespace

// The first of --help and --version given answers, and nothing opens; any
// other argument is ignored, as the program takes none.
int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(HelpText, stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::fputs("button-bench " BB_VERSION "\n", stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
  }
  return RunShell();
}
