// The present fuzzer's scripts: seeded random frame sequences of the kind
// other programs draw through the platform (rotated, perspective, minified,
// off-screen, huge and degenerate quads; every blend pair; sprites drawn
// into, freed and made again; mid-frame clears; exposes and the window out
// of sight), and their text form, which a failing run prints and --replay
// reads back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace present_fuzz {

// A box of DrawBox: columns x..x+width-1, rows y..y+height-1, RGB form.
struct Box {
  int x = 0, y = 0, width = 0, height = 0;
  std::uint32_t abgr = 0;
};

enum class OpKind {
  Clear,         // ClearScreen(colour)
  Quad,          // one DisplayQuad of sprite slot `sprite`
  Paint,         // DrawBox into sprite slot `sprite` (between frames or quads)
  FreeSprite,    // FreeSprite of slot `sprite`
  MakeSprite,    // slot `sprite` made anew, width x height, painted with `boxes`
  ExposeWindow,  // the window needs repainting (X11: part of it covered and uncovered)
  Hide,          // the window goes out of sight (X11: covered whole; Wayland: another workspace)
  Show,          // and comes back
  Flood,         // `count` copies of one small quad, more than a frame record holds
};

// How a Quad op reaches the quad's record.
enum class QuadForm {
  Record,         // all four vertices written into the record (transformed)
  Transform,      // TransformQuad from four corners and their z; colour, u, v, z written first
  Untransformed,  // display size width x height, vertices' colour and u, v written first
};

struct Op {
  OpKind kind = OpKind::Clear;
  int sprite = 0;            // slot
  std::uint32_t colour = 0;  // Clear: clear form
  QuadForm form = QuadForm::Record;
  QuadVertex v[4] = {};           // Record: as written; Transform/Untransformed: colour, z, u, v
  float corners[4][3] = {};       // Transform: x, y, z of the corners around the quad
  int width = 0, height = 0;      // Untransformed: display size; MakeSprite: the sprite's
  int x = 0, y = 0, alpha = 255;  // DisplayQuad's offset and alpha
  int blendSrc = BlendSrcAlpha, blendDst = BlendInvSrcAlpha;
  Box box;  // Paint; Expose: the covered part (window pixels)
  int flags = SpriteFlagTexture | SpriteFlagAlpha;  // MakeSprite
  std::vector<Box> boxes;                           // MakeSprite
  int count = 0;                                    // Flood
};

struct Frame {
  std::vector<Op> ops;  // played between BeginQuadBatch and PresentFrame
};

struct Script {
  std::uint64_t seed = 0;
  int screenWidth = 256, screenHeight = 192;
  int windowWidth = 256, windowHeight = 192;  // the screen at (screenX, screenY) inside it
  int screenX = 0, screenY = 0;
  int slots = 0;  // sprite slots; each is made by a MakeSprite op of frame 0
  std::vector<Frame> frames;
};

// What a script may hold: the window-system ops the driver can play.
struct Scope {
  bool exposes = true;  // Expose ops
  bool hiding = true;   // Hide / Show ops
};

// A script of `frames` frames from `seed`; the same seed always gives the same script.
Script Generate(std::uint64_t seed, int frames, const Scope& scope);

// The text form: a header line, then one line an op, frames separated by
// "frame N" lines. Floats are written with 9 significant digits (inf and
// nan as such), so ParseScript gives back the same script.
std::string ScriptText(const Script& script);
std::string FrameText(const Frame& frame);
bool ParseScript(const std::string& text, Script& script, std::string* whyNot);

// Ops of a frame that make it draw (quads and clears), for the report.
int QuadCount(const Frame& frame);

}  // namespace present_fuzz
