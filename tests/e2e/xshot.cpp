// Saves a window's client area as a PNG file, exactly as shown on the screen.
//   bb-xshot WINDOW-ID OUT.png      (DISPLAY names the server)
#include <cstdio>
#include <cstdlib>

#include "tests/e2e/harness.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bb-xshot WINDOW-ID OUT.png\n");
    return 2;
  }
  const char* display = std::getenv("DISPLAY");
  XConnection* connection = OpenXConnection(display ? display : "");
  Image image;
  bool ok =
      GrabWindow(connection, std::strtoul(argv[1], nullptr, 0), image) && WritePng(argv[2], image);
  CloseXConnection(connection);
  if (!ok) std::fprintf(stderr, "bb-xshot: cannot save window %s\n", argv[1]);
  return ok ? 0 : 1;
}
