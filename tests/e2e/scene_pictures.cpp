/*
 * Turns grabbed screens into measurements that tests can judge. ModelOf describes a button block
 * once, from the button sheet, as a base plus a gain per fade level, and FitButton solves that
 * model for the level a grab shows. ButtonsActedOn compares the fits of two grabs, WhatActsWithin
 * repeats this over time along with the pointer's box, and WhatInputDoes sends input before
 * watching. Those three answer in text, where an empty string means that nothing changed.
 */
#include "tests/e2e/scene_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "assets/images.h"

bool operator==(const Box& a, const Box& b) {
  return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

void PrintTo(const Box& box, std::ostream* os) {
  *os << "(" << box.x0 << ", " << box.y0 << ")..(" << box.x1 << ", " << box.y1 << ")";
}

namespace {

bool Inside(const Box& box, int x, int y) {
  return x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1;
}

}  // namespace

Box NonBlackBox(const Image& image, const Box& area) {
  // The box starts inside out, so the first lit pixel sets all four edges: a lone one at (5, 80)
  // gives (5, 80)..(6, 81). Only the right and bottom are clipped to the picture, so `area` must
  // not start at negative coordinates.
  Box found{area.x1, area.y1, area.x0, area.y0};
  for (int y = area.y0; y < area.y1 && y < image.height; ++y) {
    for (int x = area.x0; x < area.x1 && x < image.width; ++x) {
      const std::uint8_t* p = PixelAt(image, x, y);
      if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
      found.x0 = std::min(found.x0, x);
      found.y0 = std::min(found.y0, y);
      found.x1 = std::max(found.x1, x + 1);
      found.y1 = std::max(found.y1, y + 1);
    }
  }
  // With nothing lit the box is still inside out; Box{} lets callers test for that with ==.
  if (found.x0 >= found.x1) return Box{};
  return found;
}

int MaxDifference(const Image& a, const Image& b, const Box& area, const Box& except) {
  int worst = 0;
  for (int y = area.y0; y < area.y1; ++y) {
    for (int x = area.x0; x < area.x1; ++x) {
      if (Inside(except, x, y)) continue;
      // 256 is more than two 8-bit channels can differ, so a picture too small for `area` never
      // looks like a close match.
      if (x >= a.width || y >= a.height || x >= b.width || y >= b.height) return 256;
      const std::uint8_t* p = PixelAt(a, x, y);
      const std::uint8_t* q = PixelAt(b, x, y);
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(p[c] - q[c]));
    }
  }
  return worst;
}

namespace {

// Per pixel and channel of a block: the resting cell over black as the
// 8-bit screen holds it, and how much one fade level adds to it.
struct BlockModel {
  std::vector<float> base, perLevel;
};

const BlockModel& ModelOf(int button) {
  static BlockModel models[SceneButtonCount];
  static bool ready = false;
  // The loops below append, so a second run would double the arrays that FitButton indexes.
  if (!ready) {
    Image sheet;
    if (!DecodePng(ButtonSheetImage, ButtonSheetImageSize, sheet)) std::abort();
    for (int index = 0; index < SceneButtonCount; ++index) {
      const ButtonCells& b = SceneCells[index];
      for (int j = 0; j < Cell; ++j) {
        for (int i = 0; i < Cell; ++i) {
          const std::uint8_t* t = PixelAt(sheet, b.baseX + i, b.baseY + j);
          const std::uint8_t* o =
              PixelAt(sheet, (b.overlayX + i) % sheet.width, (b.overlayY + j) % sheet.height);
          for (int c = 0; c < 3; ++c) {
            const float base = std::nearbyint(t[c] * (t[3] / 255.0f));
            models[index].base.push_back(base);
            // Blending gives base + (overlay - base) * alpha, where alpha is the overlay's own
            // times level / 255. A base of 50 under an opaque 200 gains 150 / 255, about 0.59 per
            // level.
            models[index].perLevel.push_back((o[c] - base) * (o[3] / 255.0f) / 255.0f);
          }
        }
      }
    }
    ready = true;
  }
  return models[button];
}

}  // namespace

Box ButtonBlock(int button) {
  const int x = SceneCells[button].screenX;
  return Box{x, 0, x + Cell, Cell};
}

ButtonFit FitButton(const Image& shot, int button, const Box& within) {
  const BlockModel& model = ModelOf(button);
  const int x0 = SceneCells[button].screenX;
  if (shot.width < x0 + Cell || shot.height < Cell) return ButtonFit{};
  const Box counted = within == Box{} ? ButtonBlock(button) : within;
  // The block is linear in the level: least squares gives it directly.
  double along = 0.0, length = 0.0;
  // Minimising the squared error gives level = sum((shot - base) * perLevel) / sum(perLevel
  // squared). One channel with base 50, perLevel 0.6 and 110 on screen gives 36 / 0.36 = 100.
  for (int j = 0, k = 0; j < Cell; ++j) {
    const std::uint8_t* row = PixelAt(shot, x0, j);
    for (int i = 0; i < Cell; ++i, k += 3) {
      // k advances in the loop header, so skipped pixels keep it in step with the model.
      if (!Inside(counted, x0 + i, j)) continue;
      for (int c = 0; c < 3; ++c) {
        along += (row[i * 4 + c] - model.base[k + c]) * model.perLevel[k + c];
        length += model.perLevel[k + c] * model.perLevel[k + c];
      }
    }
  }
  // If `within` misses the block, nothing is counted and the result is level 0 with maxError 0.
  const double level = length > 0.0 ? std::clamp(along / length, 0.0, 255.0) : 0.0;
  ButtonFit fit{static_cast<int>(std::lround(level)), 0};
  for (int j = 0, k = 0; j < Cell; ++j) {
    const std::uint8_t* row = PixelAt(shot, x0, j);
    for (int i = 0; i < Cell; ++i, k += 3) {
      if (!Inside(counted, x0 + i, j)) continue;
      for (int c = 0; c < 3; ++c) {
        const double expected = model.base[k + c] + model.perLevel[k + c] * fit.level;
        const int error = static_cast<int>(std::lround(std::fabs(expected - row[i * 4 + c])));
        fit.maxError = std::max(fit.maxError, error);
      }
    }
  }
  return fit;
}

std::string ButtonsActedOn(const Image& before, const Image& shot) {
  std::string wrong;
  for (int button : {Start, Level, Stop}) {
    ButtonFit was = FitButton(before, button), now = FitButton(shot, button);
    std::string levels = std::to_string(was.level) + " to " + std::to_string(now.level) + "; ";
    // The whole block is fitted, so a pointer lying over it would be reported here too. `before`
    // supplies only levels and must itself show the blocks.
    if (now.maxError > FitChannelError) wrong += "a block is not its cells; ";
    // From level 200, a drop to 198 is tolerated and 197 counts as dimmed.
    if (button != Stop && now.level < was.level - FitLevelError) wrong += "dimmed " + levels;
    if (button == Stop && now.level > was.level + FitLevelError) wrong += "Stop lit " + levels;
  }
  return wrong;
}

std::string WhatActsWithin(Session& session, const Image& before, const Box& pointerArea,
                           const Box& pointerBefore, int ms) {
  for (double from = NowMs(); NowMs() - from < ms; SleepMs(30)) {
    Image shot;
    if (!GrabWindow(session, shot)) return "no grab";
    // Anything not black in `pointerArea` counts as pointer. This comes before the buttons, so a
    // pointer that strays onto one is reported as moved.
    const Box pointer = NonBlackBox(shot, pointerArea);
    if (!(pointer == pointerBefore)) {
      std::ostringstream moved;
      moved << "the pointer moved: ";
      PrintTo(pointerBefore, &moved);
      moved << " to ";
      PrintTo(pointer, &moved);
      return moved.str();
    }
    const std::string acted = ButtonsActedOn(before, shot);
    if (!acted.empty()) return "a button changed: " + acted;
  }
  return "";
}

std::string WhatInputDoes(Session& session, int dx, int dy, const Image& before,
                          const Box& pointerArea, const Box& pointerBefore) {
  if (!MovePointerBy(session, dx, dy)) return "motion not sent";
  if (!ClickLeft(session)) return "click not sent";
  if (!HoldKey(session, "space")) return "Space not sent";  // Start's hotkey
  if (!HoldKey(session, "Tab")) return "Tab not sent";      // Level's hotkey, which dims it
  return WhatActsWithin(session, before, pointerArea, pointerBefore);
}
