// The whole path: every changed frame drawn whole into the window's back
// buffer and swapped on the deadline; an expose has the shown frame drawn
// again first (RepaintWindow) and swapped at once. Offered everywhere.
#include "platform/real/backend_real.h"

namespace platform_internal {
namespace {

bool Offered() {
  return true;
}

bool Open(int, int) {
  return true;
}

void Close() {}

// Not called: this path keeps no picture to draw the damage into. Were it,
// the damage drawn into the back buffer as on the copy path.
void DrawDamage(const QuadVertex* vertices, std::size_t quadCount, const FrameStep* steps,
                std::size_t stepCount, const Damage& damage) {
  GlDrawDamage(vertices, quadCount, steps, stepCount, damage, nullptr);
}

std::uint64_t Present(const Damage&) {
  SdlSwapPaced();
  return SdlDrawablePixels();
}

// Every frame is drawn whole.
int Age() {
  return 0;
}

}  // namespace

const PresentPathRow WholePath = {
    .path = PresentPath::Whole,
    .offered = Offered,
    .open = Open,
    .close = Close,
    .drawDamage = DrawDamage,
    .present = Present,
    .repaint = SdlSwapNow,
    .readBack = GlReadWindow,
    .backBufferAge = Age,
    .resized = NothingToDo,
    .refused = NothingToDo,
};

}  // namespace platform_internal
