// The whole path: every changed frame drawn whole into the window's back
// buffer and swapped on the deadline; an expose has the shown frame drawn
// again first (RepaintWindow) and swapped at once. Offered everywhere.
#include "platform/real/backend_real.h"

namespace platform_internal {
namespace {

// Every frame is drawn whole.
int Age() {
  return 0;
}

}  // namespace

const PresentPathRow WholePath = {
    .path = PresentPath::Whole,
    .offered = OfferedEverywhere,
    .open = OpenNothing,
    .close = NothingToDo,
    // Not called: this path keeps no picture to draw the damage into. Were
    // it, the damage drawn into the back buffer as on the copy path.
    .drawDamage = DrawDamageIntoBackBuffer,
    .present = SwapPaced,
    .repaint = SdlSwapNow,
    .readBack = GlReadWindow,
    .backBufferAge = Age,
    .resized = NothingToDo,
    .refused = NothingToDo,
};

}  // namespace platform_internal
