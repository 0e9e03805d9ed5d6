// One play of a script: the platform started as a program starts it, the
// window and its screen opened (the screen at its place in the window), the
// frames drawn through the public operations, and after every present and
// every expose the window's picture taken by the stage.
#include "fuzz/presents/player.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/null/null_backend.h"
#include "platform/testing.h"

namespace present_fuzz {
namespace {

constexpr const char* WindowTitle = "inlcude test";  // the title the test compositor places

// Both vectors are indexed by the script's slot number and get script.slots entries, so an op's
// sprite field must be below that. A slot's quad id can outlast its sprite id, since the
// FreeSprite op clears the sprite alone.
struct Live {
  std::vector<int> sprite;  // slot -> sprite id, 0 when none
  std::vector<int> quad;    // slot -> the quad showing it, 0 when none
};

// Reusing a slot frees its old sprite and quad first. If creation fails, both ids end as 0 and
// later Paint ops on the slot do nothing.
void MakeSprite(const Op& op, Live& live) {
  int& sprite = live.sprite[op.sprite];
  int& quad = live.quad[op.sprite];
  if (sprite != 0) FreeSprite(sprite);
  if (quad != 0) FreeQuad(quad);
  sprite = CreateBlankSprite(AnyId, op.width, op.height, op.flags);
  quad = sprite != 0 ? CreateQuad(AnyId, sprite) : 0;
  if (sprite == 0) return;
  BeginSpriteDrawing(sprite);
  SetDrawingMode(DrawModeReplace);
  for (const Box& b : op.boxes) DrawBox(b.x, b.y, b.width, b.height, b.abgr);
  EndDrawing();
}

// The quad's record written as the op says, then its blend pair set.
bool PrepareQuad(const Op& op, const Live& live) {
  const int quad = live.quad[op.sprite];
  TexturedQuad* record = QuadRecord(quad);
  // On false the caller skips DisplayQuad, and the blend pair stays as it was.
  if (record == nullptr) return false;
  switch (op.form) {
    case QuadForm::Record:
      for (int i = 0; i < 4; ++i) record->vertices[i] = op.v[i];
      record->transformed = 1;
      break;
    case QuadForm::Transform: {
      for (int i = 0; i < 4; ++i) record->vertices[i] = op.v[i];
      const float(*c)[3] = op.corners;
      TransformQuad(quad, c[0][0], c[0][1], c[0][2], c[1][0], c[1][1], c[1][2], c[2][0], c[2][1],
                    c[2][2], c[3][0], c[3][1], c[3][2]);
      break;
    }
    case QuadForm::Untransformed:
      for (int i = 0; i < 4; ++i) record->vertices[i] = op.v[i];
      record->transformed = 0;
      record->displayWidth = op.width;
      record->displayHeight = op.height;
      break;
  }
  // The call names no quad, so each quad op sets its own pair just before it draws.
  SetQuadBlending(op.blendSrc, op.blendDst);
  return true;
}

}  // namespace

// FNV-1a over the pixel bytes with the size mixed in last, so 2 x 1 and 1 x 2 pictures with the
// same bytes get different hashes. Play compares pictures by this value alone.
std::uint64_t HashPicture(const Picture& picture) {
  std::uint64_t hash = 0xCBF29CE484222325ull;
  for (std::uint8_t byte : picture.rgb) hash = (hash ^ byte) * 0x100000001B3ull;
  return hash ^ (static_cast<std::uint64_t>(picture.width) << 32 | picture.height);
}

// Shots are numbered in the order taken, and two plays of a script are compared index by index.
// Whether a shot is recorded must therefore depend on the script and the stage, not on the present
// path; a shot that cannot be compared is recorded as invalid instead of being left out.
PlayResult Play(const Script& script, Stage& stage, const PlayOptions& options) {
  PlayResult result;
  // Set or cleared before the platform starts, so a value left by an earlier play does not count.
  if (options.path != nullptr) {
    setenv("BB_PRESENT", options.path, 1);
  } else {
    unsetenv("BB_PRESENT");
  }
  SelectRealMode();
  const auto fail = [&](const std::string& why) {
    // PlatformError() is read at the point of failure, before the services are freed; its text
    // follows a colon only when there is any.
    result.failure = why + (PlatformError()[0] != '\0' ? std::string(": ") + PlatformError() : "");
  };
  if (InitRuntimeServices() != 1) {
    fail("the services did not start");
    return result;
  }
  StartSpriteService();
  StartQuadService();
  StartKeyboardService();
  StartMouseService();
  bool attached = false;
  if (OpenMainWindow(0, 0, 0, script.windowWidth, script.windowHeight, WindowTitle) != 1) {
    fail("the window did not open");
  } else if (OpenWindowScreen(MainWindowHandle(0), script.screenX, script.screenY,
                              script.screenWidth, script.screenHeight) != 1) {
    fail("the screen did not open");
  } else if (!stage.Attach(reinterpret_cast<void*>(MainWindowHandle(0)), &result.failure)) {
    if (result.failure.empty()) result.failure = "the stage found no window";
  } else {
    attached = true;
  }
  if (!attached) {
    FreeRuntimeServices();
    return result;
  }
  result.pathName = PresentPathName();

  Live live;
  live.sprite.assign(script.slots, 0);
  live.quad.assign(script.slots, 0);
  bool hidden = false, done = false;
  const auto shoot = [&](int frame, const std::string& label, bool valid) {
    Shot shot;
    shot.frame = frame;
    shot.label = label;
    // A shot of a hidden window is still recorded, without picture or hash, so that later shots
    // keep their index.
    shot.valid = valid && !hidden;
    Picture picture;
    if (shot.valid) {
      if (!stage.Grab(picture)) {
        result.failure = "the window's picture could not be taken (" + label + ")";
        // Ends the play without recording the shot; the loops see done and the normal shutdown
        // still runs.
        done = true;
        return;
      }
      shot.hash = HashPicture(picture);
      // The value is used as a directory: the eighth shot of a forced whole play becomes
      // whole-007.ppm there. If the file cannot be opened, the dump is skipped and the play goes
      // on.
      if (const char* dump = std::getenv("BB_FUZZ_DUMP")) {
        char name[512];
        std::snprintf(name, sizeof name, "%s/%s-%03zu.ppm", dump,
                      options.path ? options.path : "own", result.shots.size());
        if (FILE* out = std::fopen(name, "wb")) {
          std::fprintf(out, "P6\n%d %d\n255\n", picture.width, picture.height);
          std::fwrite(picture.rgb.data(), 1, picture.rgb.size(), out);
          std::fclose(out);
        }
      }
    }
    const int index = static_cast<int>(result.shots.size());
    result.shots.push_back(shot);
    const PresentedDamage damage = LastPresentDamage();
    if (options.reference != nullptr && index < static_cast<int>(options.reference->size())) {
      const Shot& want = (*options.reference)[index];
      if (shot.valid && want.valid && want.hash != shot.hash) {
        result.differsAt = index;
        result.kept = std::move(picture);
        done = true;
      }
    }
    if (index == options.stopAtShot) {
      result.kept = std::move(picture);
      done = true;
    }
    if (done) {
      char text[400];
      int length = std::snprintf(text, sizeof text, "%s", damage.whole ? "whole" : "");
      for (int i = 0; !damage.whole && i < damage.count; ++i) {
        const PresentedRect& r = damage.rects[i];
        length += std::snprintf(text + length, sizeof text - length, "%s(%d,%d %dx%d)",
                                i ? " " : "", r.x, r.y, r.width, r.height);
      }
      result.lastDamage = damage.count == 0 && !damage.whole ? "none" : text;
    }
  };

  for (std::size_t f = 0; f < script.frames.size() && !done; ++f) {
    const int frame = static_cast<int>(f);
    BeginQuadBatch();
    // A frame without a clear leaves the screen undefined: not compared.
    bool cleared = false;
    for (const Op& op : script.frames[f].ops) {
      // An expose shot can end the play in mid-frame; that frame is then neither finished nor
      // presented.
      if (done) break;
      switch (op.kind) {
        case OpKind::Clear:
          ClearScreen(op.colour);
          cleared = true;
          break;
        case OpKind::Quad:
          if (PrepareQuad(op, live)) DisplayQuad(live.quad[op.sprite], op.x, op.y, op.alpha);
          break;
        case OpKind::Flood:
          if (PrepareQuad(op, live)) {
            for (int i = 0; i < op.count; ++i)
              DisplayQuad(live.quad[op.sprite], op.x, op.y, op.alpha);
          }
          break;
        case OpKind::Paint:
          if (live.sprite[op.sprite] != 0 && BeginSpriteDrawing(live.sprite[op.sprite])) {
            SetDrawingMode(DrawModeReplace);
            DrawBox(op.box.x, op.box.y, op.box.width, op.box.height, op.box.abgr);
            EndDrawing();
          }
          break;
        case OpKind::FreeSprite:
          // The quad id stays in the slot, so later ops still try to draw it, and the next
          // MakeSprite there frees it.
          if (live.sprite[op.sprite] != 0) FreeSprite(live.sprite[op.sprite]);
          live.sprite[op.sprite] = 0;
          break;
        case OpKind::MakeSprite:
          MakeSprite(op, live);
          break;
        case OpKind::ExposeWindow:
          // This skips the shot too, but hidden follows from the script alone, so both plays skip
          // the same one.
          if (hidden) break;
          stage.ExposePart(op.box);
          // Drawn in mid-frame only where the stage's grab leaves the frame alone.
          if (stage.GrabsMidFrame() || &op == &script.frames[f].ops.front()) {
            shoot(frame, "the expose in frame " + std::to_string(frame), !RepaintPending());
          }
          break;
        case OpKind::Hide:
          stage.Hide();
          hidden = true;
          break;
        case OpKind::Show:
          stage.Show();
          hidden = false;
          break;
      }
    }
    if (done) break;
    EndQuadBatch();
    // Read before the present: if the counter goes from 4 to 5, the present was unseen and its
    // shot is invalid.
    const std::uint64_t unseen = PresentStatistics().unseenPresents;
    PresentFrame();
    shoot(frame, "the present of frame " + std::to_string(frame),
          cleared && PresentStatistics().unseenPresents == unseen);
  }
  // The statistics are collected and the stage detached while the services still run.
  const PresentStats stats = PresentStatistics();
  result.presents = PresentsSwapped();
  result.partialPresents = stats.partialPresents;
  result.pixelsRedrawn = stats.pixelsRedrawn;
  stage.Detach();
  FreeRuntimeServices();
  unsetenv("BB_PRESENT");
  return result;
}

// An empty result means equal pictures, which Check relies on. The sizes are compared first
// because want is read at offsets worked out from got's width and height.
std::string DescribeDifference(const Script& script, const Picture& got, const Picture& want) {
  if (got.width != want.width || got.height != want.height) {
    return "the pictures' sizes differ: " + std::to_string(got.width) + " x " +
           std::to_string(got.height) + " against " + std::to_string(want.width) + " x " +
           std::to_string(want.height);
  }
  int count = 0, firstX = -1, firstY = -1;
  // The box starts inside out, so the first differing pixel sets all four edges. Differences at
  // (5, 2) and (3, 4) give count 2, first pixel (5, 2) and the box (3, 2)..(5, 4), both ends
  // included.
  int x0 = got.width, y0 = got.height, x1 = -1, y1 = -1;
  for (int y = 0; y < got.height; ++y) {
    for (int x = 0; x < got.width; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * got.width + x) * 3;
      if (std::memcmp(&got.rgb[i], &want.rgb[i], 3) == 0) continue;
      if (count++ == 0) firstX = x, firstY = y;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  }
  if (count == 0) return "";
  const std::size_t i = (static_cast<std::size_t>(firstY) * got.width + firstX) * 3;
  // A stage may take the screen alone rather than the window around it.
  const bool ofWindow = got.width == script.windowWidth && got.height == script.windowHeight;
  // With the screen at (10, 20), window pixel (50, 60) is screen pixel (40, 40). A pixel left of
  // or above the screen comes out negative.
  const int dx = ofWindow ? script.screenX : 0, dy = ofWindow ? script.screenY : 0;
  char text[400];
  std::snprintf(text, sizeof text,
                "%s pixel (%d, %d) (screen pixel (%d, %d)) is %02x%02x%02x, the whole redraw "
                "%02x%02x%02x; %d pixels differ, within (%d, %d)..(%d, %d)",
                ofWindow ? "window" : "screen", firstX, firstY, firstX - dx, firstY - dy,
                got.rgb[i], got.rgb[i + 1], got.rgb[i + 2], want.rgb[i], want.rgb[i + 1],
                want.rgb[i + 2], count, x0, y0, x1, y1);
  return text;
}

}  // namespace present_fuzz
