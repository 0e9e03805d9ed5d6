// The present paths as a table: which one the stack under the window offers,
// chosen when the screen opens, and the one open. Each path is one file with
// its row (platform/real/backend_real.h, PresentPathRow); the backend table
// hands drawDamage, presentPaced, presentNow and readScreen to the open row.
#include <epoxy/gl.h>

#include <cstdlib>

#include "platform/real/backend_real.h"

namespace platform_internal {
namespace {

// The order of preference: the cheapest present first. The whole path is
// offered everywhere, so one always opens.
constexpr const PresentPathRow* Order[] = {&CopyPath, &PicturePath, &WholePath};

// Set by OpenPresentPath at each screen's opening, back to null by
// ClosePresentPath at its closing.
const PresentPathRow* openPath = nullptr;

bool TryOpen(const PresentPathRow& row, int width, int height) {
  if (!row.offered() || !row.open(width, height)) return false;
  openPath = &row;
  return true;
}

void ChooseAndOpen(int width, int height) {
  PresentPath asked{};
  if (PathNamed(std::getenv("BB_PRESENT"), asked)) {
    for (const PresentPathRow* row : Order) {
      if (row->path == asked && TryOpen(*row, width, height)) return;
    }
  }
  for (const PresentPathRow* row : Order) {
    if (TryOpen(*row, width, height)) return;
  }
}

}  // namespace

bool OpenPresentPath(int width, int height) {
  openPath = nullptr;
  ChooseAndOpen(width, height);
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

}  // namespace platform_internal
