// Seeded frame sequences and their text form. The generator keeps a scene
// of quads from frame to frame and changes a few each frame, as a program
// does, so that most presents are partial; what it changes, and how the
// quads are made, is drawn from the kinds the platform is installed for.
#include "fuzz/presents/script.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>

namespace present_fuzz {
namespace {

// "%.9g" prints these as inf and nan and strtof reads both back, so a script that holds them still
// replays from its text.
constexpr float Inf = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// splitmix64: the same numbers on every machine and library.
struct Random {
  // The whole state of the generator. Draws come from one sequence, so adding, removing or
  // reordering a draw anywhere changes what an old seed produces from there on.
  std::uint64_t state;
  std::uint64_t Next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1; n must be at least 1, since zero would divide by zero.
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
  // Needs lo <= hi. Between(-2, 15) is -2 + Below(18), so -2 to 15.
  int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }  // inclusive
  bool Chance(double p) { return Unit() < p; }
  // The top 53 bits scaled by 2^-53 fit a double exactly and stay below 1, so Chance(1) holds
  // every time and Chance(0) at no time.
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  float Uniform(double lo, double hi) { return static_cast<float>(lo + (hi - lo) * Unit()); }
  std::uint32_t Bits() { return static_cast<std::uint32_t>(Next() >> 32); }
  template <typename T, std::size_t N>
  T Pick(const T (&values)[N]) {
    // Equal odds for each entry, so a value listed twice comes up twice as often; the tables of
    // alphas and screens use this as a weight.
    return values[Below(static_cast<int>(N))];
  }
};

Op Simple(OpKind kind, std::uint32_t colour = 0) {
  Op op;
  op.kind = kind;
  op.colour = colour;
  return op;
}

struct SpriteShape {
  int width, height;
};

// What the generator knows of each slot: its size while it exists.
struct Slot {
  // Freeing a slot clears only the flag: the size stays, and quads or paints made for a freed slot
  // are still measured by it.
  int width = 0, height = 0;
  bool exists = false;
};

// Run drives the rest: it fixes the screen and slots, then for each frame lets Mutate change the
// lasting scene and copies that scene into the frame's ops. Sizes in `slots` must be known before
// quads are made, as NewQuad scales by them.
struct Generator {
  Random random;
  // What the stage can do; Run adds expose and hide ops only where this allows them.
  Scope scope;
  Script script;
  std::vector<Slot> slots;
  std::vector<Op> scene;  // the quads drawn each frame, in order
  // Lasts from frame to frame like the scene, until Mutate draws another.
  std::uint32_t clearColour = 0;

  // Draws the shape, flags and two to six boxes, and notes the new size in `slots`, so that quads
  // made afterwards fit the sprite as it now is.
  Op MakeSprite(int slot) {
    constexpr SpriteShape Shapes[] = {{64, 8}, {1, 128}, {4, 4},   {16, 16}, {32, 20},
                                      {7, 5},  {128, 1}, {67, 77}, {48, 48}, {3, 90}};
    const SpriteShape shape = random.Pick(Shapes);
    Op op;
    op.kind = OpKind::MakeSprite;
    op.sprite = slot;
    op.width = shape.width;
    op.height = shape.height;
    op.flags = SpriteFlagTexture | (random.Chance(0.8) ? SpriteFlagAlpha : 0);
    const int boxes = random.Between(2, 6);
    for (int i = 0; i < boxes; ++i) op.boxes.push_back(RandomBox(shape.width, shape.height));
    slots[slot] = Slot{shape.width, shape.height, true};
    return op;
  }

  // A box may hang over any edge or miss the sprite altogether. For a width of 16, x runs from -2
  // to 15 and the width from 1 to 16: x = -2 with width 1 lies outside, x = 15 with width 16 ends
  // at 31. Both sizes must be at least 1.
  Box RandomBox(int width, int height) {
    Box box;
    box.x = random.Between(-2, width - 1);
    box.y = random.Between(-2, height - 1);
    box.width = random.Between(1, width);
    box.height = random.Between(1, height);
    // Opaque stands twice in a table used half the time, so a quarter of the boxes are opaque from
    // it and an eighth each clear or half; the others take random alpha bits.
    constexpr std::uint32_t Alphas[] = {0xFF000000u, 0xFF000000u, 0x00000000u, 0x80000000u};
    box.abgr = (random.Bits() & 0x00FFFFFFu) |
               (random.Chance(0.5) ? random.Pick(Alphas) : random.Bits() & 0xFF000000u);
    return box;
  }

  // A coordinate far from the screen, or not finite.
  float Extreme() {
    // 1e5 and 250000 stay under the 1e6 limit in Wild, so quads that have only these are not
    // removed early; the other values are over it.
    constexpr float Values[] = {1e5f, 250000.0f, 1e9f, 1e20f, 1e30f, 3e38f, Inf, 16777216.0f};
    const float value = random.Pick(Values);
    return random.Chance(0.5) ? -value : value;
  }

  // A depth (rhw's reciprocal, or the vertex's own z) at the edges of float.
  float ExtremeDepth() {
    // Holds zero, values below float's normal range, negatives, infinities and NaN beside a few
    // ordinary depths. In a record the reciprocal is stored, so 0 becomes infinite and 1e30 about
    // 1e-30.
    constexpr float Values[] = {0.0f,   1e-45f, 1e-38f, 1.5e-38f, 2e-38f, 1e-37f, 1e-30f,
                                1e-20f, 1e-6f,  -1.0f,  -1e-30f,  -1e30f, 1e30f,  3e38f,
                                Inf,    -Inf,   NaN,    0.5f,     2.0f,   1e-3f};
    return random.Pick(Values);
  }

  // The corners (around the quad) and the form of a new quad of `slot`.
  Op NewQuad(int slot) {
    Op op;
    // The quad is first laid out as four corners with depths, clockwise from the top left,
    // whatever form it ends in. Texture coordinates and colours go into the vertices next, and
    // only then is a form picked and the corners written the way that form holds them.
    op.kind = OpKind::Quad;
    op.sprite = slot;
    const Slot& s = slots[slot];
    // A slot without a size counts as one pixel, so the scaled kinds below still have something to
    // scale.
    const float w = static_cast<float>(std::max(s.width, 1)),
                h = static_cast<float>(std::max(s.height, 1));
    const int W = script.screenWidth, H = script.screenHeight;
    float cx[4], cy[4];
    // Equal depths mean no perspective; only the perspective and depth kinds change them.
    float cz[4] = {1, 1, 1, 1};
    // Corners go top left, top right, bottom right, bottom left. Giving x0 > x1 or y0 > y1 mirrors
    // the quad, which the mirrored kind relies on.
    auto rectangle = [&](float x0, float y0, float x1, float y1) {
      cx[0] = x0, cy[0] = y0, cx[1] = x1, cy[1] = y0, cx[2] = x1, cy[2] = y1, cx[3] = x0,
      cy[3] = y1;
    };
    // A frame holding a quad without a bound is drawn whole: those kinds
    // are few, so that most frames still test the partial presents.
    const int kind = random.Below(100);
    if (kind < 34) {
      // As the program draws: whole pixels, 1:1.
      const float x = static_cast<float>(random.Between(-10, W)),
                  y = static_cast<float>(random.Between(-10, H));
      rectangle(x, y, x + w, y + h);
    } else if (kind < 50) {
      // Fractional place and scale.
      const float x = random.Uniform(-20, W), y = random.Uniform(-20, H);
      rectangle(x, y, x + w * random.Uniform(0.1, 4), y + h * random.Uniform(0.1, 4));
    } else if (kind < 63) {
      // Rotated about its centre.
      const float x = random.Uniform(0, W), y = random.Uniform(0, H);
      const float a = random.Uniform(0, 6.2831853), scale = random.Uniform(0.3, 3);
      const float hw = w * scale / 2, hh = h * scale / 2;
      const float dx[4] = {-hw, hw, hw, -hw}, dy[4] = {-hh, -hh, hh, hh};
      for (int i = 0; i < 4; ++i) {
        // A turn by `a` about (x, y). At a quarter turn the corner (-hw, -hh) lands on (x + hh, y
        // - hw).
        cx[i] = x + dx[i] * std::cos(a) - dy[i] * std::sin(a);
        cy[i] = y + dx[i] * std::sin(a) + dy[i] * std::cos(a);
      }
    } else if (kind < 69) {
      // Mirrored: drawn back to front (culled), or flipped in one direction.
      const float x = random.Uniform(0, W), y = random.Uniform(0, H);
      const float x1 = x + w * random.Uniform(0.5, 3), y1 = y + h * random.Uniform(0.5, 3);
      // Swapping the ends of one axis alone reverses the winding; swapping both would be a half
      // turn and leave it as it was.
      if (random.Chance(0.5)) {
        rectangle(x1, y, x, y1);
      } else {
        rectangle(x, y1, x1, y);
      }
    } else if (kind < 80) {
      // Perspective: another depth at each corner.
      const float x = random.Uniform(-10, W), y = random.Uniform(-10, H);
      rectangle(x, y, x + w * random.Uniform(0.5, 4), y + h * random.Uniform(0.5, 4));
      for (float& z : cz) z = random.Uniform(0.2, 4);
      // One corner now and then comes very near: a depth of 0.001 gives an rhw of 1000 beside 0.25
      // to 5 at the others.
      if (random.Chance(0.3)) cz[random.Below(4)] = random.Uniform(0.001, 0.05);
    } else if (kind < 86) {
      // Degenerate: a line, a point, or two corners the same.
      const float x = random.Uniform(0, W), y = random.Uniform(0, H);
      // Form 0 has no height and form 1 no size at all. Form 2 puts the bottom right corner on the
      // top right one, which leaves a single triangle.
      const int form = random.Below(3);
      if (form == 0) {
        rectangle(x, y, x + w, y);
      } else if (form == 1) {
        rectangle(x, y, x, y);
      } else {
        rectangle(x, y, x + w, y + h);
        cx[2] = cx[1], cy[2] = cy[1];
      }
    } else if (kind < 94) {
      // Partly or wholly off screen.
      const float x =
          random.Chance(0.5) ? random.Uniform(-3 * w, 0) : random.Uniform(W - w, W + 2 * w);
      // The quad is less than three times h high, so a start near -3h can leave it wholly above
      // the screen, and one past H wholly below.
      const float y = random.Uniform(-3 * h, H + 2 * h);
      rectangle(x, y, x + w * random.Uniform(0.5, 3), y + h * random.Uniform(0.5, 3));
    } else if (kind < 97) {
      // Huge: a corner or two far away, or not finite.
      const float x = random.Uniform(0, W), y = random.Uniform(0, H);
      rectangle(x, y, x + w, y + h);
      // The same corner and axis may be drawn twice, so n is the most coordinates that change, not
      // the exact number.
      const int n = random.Between(1, 4);
      for (int i = 0; i < n; ++i) {
        const int c = random.Below(4);
        if (random.Chance(0.5))
          cx[c] = Extreme();
        else
          cy[c] = Extreme();
      }
    } else {
      // At the edges of depth.
      const float x = random.Uniform(0, W), y = random.Uniform(0, H);
      rectangle(x, y, x + w * random.Uniform(0.5, 3), y + h * random.Uniform(0.5, 3));
      // Only one corner gets the extreme depth; the others stay at 1, so the edge value meets
      // ordinary ones within the same quad.
      cz[random.Below(4)] = ExtremeDepth();
    }
    // The strip order the record holds: corners 0, 1, 3, 2 around the quad.
    constexpr int StripOf[4] = {0, 1, 3, 2};
    // Indexed by strip vertex, not by corner: 0 top left, 1 top right, 2 bottom left, 3 bottom
    // right.
    constexpr float U[4] = {0, 1, 0, 1}, V[4] = {0, 0, 1, 1};
    // Texture coordinates: whole, repeated, a part, minified, mirrored, off.
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    const int uv = random.Below(100);
    // Nothing to do: the defaults show the whole texture once.
    if (uv < 40) {
    } else if (uv < 55) {
      u1 = static_cast<float>(random.Between(2, 4)), v1 = static_cast<float>(random.Between(1, 4));
    } else if (uv < 75) {
      u0 = random.Uniform(0, 0.9), v0 = random.Uniform(0, 0.9);
      // The part is at least 0.01 wide and ends by 1: from u0 = 0.7 the width is drawn between
      // 0.01 and 0.3.
      u1 = u0 + random.Uniform(0.01, 1 - u0), v1 = v0 + random.Uniform(0.01, 1 - v0);
    } else if (uv < 85) {
      u1 = random.Uniform(4, 40), v1 = random.Uniform(4, 40);
    } else if (uv < 92) {
      // Only u is turned round; v still runs from 0 to 1.
      u0 = 1, u1 = 0;
    } else {
      // Starts up to two repeats before the texture while the end stays at 1, so up to three
      // repeats are crossed.
      u0 = random.Uniform(-2, 0), v0 = random.Uniform(-2, 0);
    }
    // Colours: white, one colour, or one a vertex; alpha bits of their own now and then.
    const int colours = random.Below(10);
    const std::uint32_t one = random.Bits() & 0x00FFFFFFu;
    for (int i = 0; i < 4; ++i) {
      QuadVertex& vertex = op.v[StripOf[i]];
      // Of ten draws, 0 to 4 give white, 5 and 6 the shared colour, and 7 to 9 a colour for each
      // vertex. The top byte is left clear here, and the next line fills it for one vertex in
      // twenty.
      vertex.colour = colours < 5 ? 0x00FFFFFFu : colours < 7 ? one : random.Bits() & 0x00FFFFFFu;
      if (random.Chance(0.05)) vertex.colour |= random.Bits() & 0xFF000000u;
      vertex.u = u0 + (u1 - u0) * U[StripOf[i]];
      vertex.v = v0 + (v1 - v0) * V[StripOf[i]];
      vertex.z = 0;
    }
    if (random.Chance(0.03)) op.v[random.Below(4)].z = ExtremeDepth();  // the vertex's own z
    const int form = random.Below(10);
    // This form holds only a whole-pixel place and a size, so the other kinds could not be
    // expressed in it. The width test also keeps the size draws below from getting an empty range.
    if (kind < 34 && form < 3 && s.width > 0) {
      op.form = QuadForm::Untransformed;
      for (QuadVertex& vertex : op.v) vertex.rhw = 1;  // as CreateQuad leaves it
      op.width = s.width;
      op.height = s.height;
      // Otherwise drawn at the sprite's own size; here each side is stretched or shrunk by itself,
      // up to three times.
      if (random.Chance(0.3)) {
        op.width = random.Between(1, 3 * s.width);
        op.height = random.Between(1, 3 * s.height);
      }
      // Kinds below 34 place the corner at whole pixels, so the cast loses nothing.
      op.x = static_cast<int>(cx[0]);
      op.y = static_cast<int>(cy[0]);
    } else if (form < 6) {
      op.form = QuadForm::Transform;
      for (int c = 0; c < 4; ++c) {
        // Unlike a record, a transform keeps the corners in order around the quad, with depth as
        // it is and no half-pixel shift.
        op.corners[c][0] = cx[c], op.corners[c][1] = cy[c], op.corners[c][2] = cz[c];
      }
    } else {
      op.form = QuadForm::Record;
      for (int c = 0; c < 4; ++c) {
        QuadVertex& vertex = op.v[StripOf[c]];
        // A record stores places half a pixel lower and the depth as a reciprocal: a corner at 10
        // with depth 4 becomes 9.5 with an rhw of 0.25.
        vertex.x = cx[c] - 0.5f;
        vertex.y = cy[c] - 0.5f;
        vertex.rhw = 1.0f / cz[c];
      }
      if (kind >= 97 && random.Chance(0.5)) {
        constexpr float Rhws[] = {1e-45f, 1e-38f, 1e-37f, 6.7e37f, 3e38f,
                                  0.0f,   -0.5f,  NaN,    Inf,     1e38f};
        // Sets an rhw outright, perhaps on another vertex than the extreme depth above. All values
        // in the table fall outside the limits in Wild, so such a quad is soon dropped from the
        // scene.
        op.v[random.Below(4)].rhw = random.Pick(Rhws);
      }
    }
    const int alpha = random.Below(10);
    // Four in ten are opaque, one in ten is wholly clear, and the rest lie strictly between.
    op.alpha = alpha < 4 ? 255 : alpha < 5 ? 0 : random.Between(1, 254);
    // About two thirds keep the blend an Op starts with. Source and destination are drawn apart,
    // so unusual pairs come up as well.
    if (random.Chance(0.35)) {
      op.blendSrc = random.Between(BlendZero, BlendSrcAlphaSat);
      op.blendDst = random.Between(BlendZero, BlendSrcAlphaSat);
    }
    // An untransformed quad already has its place in x and y; for the other forms this is an
    // offset on top of their corners or vertices.
    if (op.form != QuadForm::Untransformed && random.Chance(0.15)) {
      op.x = random.Between(-20, 20);
      op.y = random.Between(-20, 20);
    }
    return op;
  }

  // Freed slots count too, so a quad may name a sprite that is gone at the time.
  int AnySlot() { return random.Below(script.slots); }

  void Move(Op& q) {
    const bool whole = random.Chance(0.5);
    const float dx =
        whole ? static_cast<float>(random.Between(-20, 20)) : random.Uniform(-5.3, 5.3);
    const float dy =
        whole ? static_cast<float>(random.Between(-20, 20)) : random.Uniform(-5.3, 5.3);
    // x and y are whole numbers and the cast drops the fraction: a move by 5.3 becomes 5, and one
    // by -0.7 leaves the quad where it is. The other forms usually shift their points instead, and
    // keep the fraction.
    if (q.form == QuadForm::Untransformed || random.Chance(0.2)) {
      q.x += static_cast<int>(dx);
      q.y += static_cast<int>(dy);
    } else if (q.form == QuadForm::Transform) {
      for (auto& c : q.corners) c[0] += dx, c[1] += dy;
    } else {
      for (QuadVertex& v : q.v) v.x += dx, v.y += dy;
    }
  }

  // A quad at the edges of float: its frames are drawn whole, so it does
  // not stay long, and most frames keep testing the partial presents.
  static bool Wild(const Op& q) {
    // Written as "not within" rather than "greater than" because comparisons with NaN are false:
    // this way NaN counts as odd.
    const auto odd = [](float v, float limit) { return !(std::fabs(v) <= limit); };
    for (const QuadVertex& v : q.v) {
      if (odd(v.z, 1e20f)) return true;
      // Tested for records alone, as only they take place and depth from the vertices. The rhw
      // test also catches zero, negatives and NaN.
      if (q.form == QuadForm::Record &&
          (odd(v.x, 1e6f) || odd(v.y, 1e6f) || !(v.rhw > 1e-20f && v.rhw < 1e20f))) {
        return true;
      }
    }
    for (const auto& c : q.corners) {
      // Corners mean something only in a transform; in the other forms they are not looked at.
      if (q.form == QuadForm::Transform &&
          (odd(c[0], 1e6f) || odd(c[1], 1e6f) || !(c[2] > 1e-20f && c[2] < 1e20f))) {
        return true;
      }
    }
    return false;
  }

  void Mutate() {
    // Makes one change to the scene. Wild quads come first: each has a 30 in 100 chance to go, and
    // the first removal is the whole change.
    for (std::size_t i = 0; i < scene.size(); ++i) {
      if (Wild(scene[i]) && random.Chance(0.3)) {
        scene.erase(scene.begin() + static_cast<long>(i));
        return;
      }
    }
    // Shares in 100: insert 15, move 35, remove 10, swap 8, alpha 8, blend 6, one vertex colour 6,
    // new geometry 7, clear colour 5. An empty scene always gets an insert, since the later cases
    // need a quad to pick.
    const int what = random.Below(100);
    if (scene.empty() || what < 15) {
      // The place may be any from before the first quad to after the last; with an empty scene the
      // draw is Below(1), which is 0.
      scene.insert(scene.begin() + random.Below(static_cast<int>(scene.size()) + 1),
                   NewQuad(AnySlot()));
      return;
    }
    const int i = random.Below(static_cast<int>(scene.size()));
    Op& q = scene[i];
    if (what < 50) {
      Move(q);
    } else if (what < 60) {
      scene.erase(scene.begin() + i);
    } else if (what < 68) {
      const int j = random.Below(static_cast<int>(scene.size()));
      // Changes only the drawing order. i and j may be equal, and then nothing changes.
      std::swap(scene[i], scene[j]);
    } else if (what < 76) {
      q.alpha = random.Chance(0.3) ? 255 : random.Between(0, 255);
    } else if (what < 82) {
      q.blendSrc = random.Between(BlendZero, BlendSrcAlphaSat);
      q.blendDst = random.Between(BlendZero, BlendSrcAlphaSat);
    } else if (what < 88) {
      q.v[random.Below(4)].colour = random.Bits() & 0x00FFFFFFu;
    } else if (what < 95) {
      // Keeps the slot and the place in the order; the geometry, colours, alpha and blend are
      // drawn anew.
      q = NewQuad(q.sprite);
    } else {
      clearColour = random.Bits() & 0x00FFFFFFu;
    }
  }

  // Slots that some quad of the scene shows.
  int ShownSlot() {
    // Below must not be given zero. With quads present, a slot shown by several of them is picked
    // more often.
    if (scene.empty()) return AnySlot();
    return scene[random.Below(static_cast<int>(scene.size()))].sprite;
  }

  Op PaintOp(int slot) {
    Op op;
    op.kind = OpKind::Paint;
    op.sprite = slot;
    // Sized by the slot's last known size, and by at least one pixel because RandomBox cannot take
    // less.
    op.box = RandomBox(std::max(slots[slot].width, 1), std::max(slots[slot].height, 1));
    return op;
  }

  Op ExposeOp() {
    Op op;
    op.kind = OpKind::ExposeWindow;
    const int W = script.windowWidth, H = script.windowHeight;
    op.box.x = random.Between(0, W - 1);
    op.box.y = random.Between(0, H - 1);
    // Kept within the window: for W = 256 and x = 200 the width is 1 to 56, and at x = 255 exactly
    // 1.
    op.box.width = random.Between(1, W - op.box.x);
    op.box.height = random.Between(1, H - op.box.y);
    if (op.box.width == W && op.box.height == H) --op.box.width;  // a cover of all of it hides it
    return op;
  }

  void Run(int frameCount) {
    script.seed = random.state;
    constexpr SpriteShape Screens[] = {{256, 192}, {256, 192}, {256, 192}, {200, 150}, {317, 211}};
    // Three of the five entries are 256 by 192, so that size comes up six times in ten.
    const SpriteShape screen = random.Pick(Screens);
    script.screenWidth = script.windowWidth = screen.width;
    script.screenHeight = script.windowHeight = screen.height;
    // Here the screen sits inside a larger window, with a margin on the left and top and perhaps
    // on the others: 256 wide at screenX 10 with 5 more makes a window 271 wide.
    if (random.Chance(0.3)) {
      script.screenX = random.Between(1, 40);
      script.screenY = random.Between(1, 40);
      script.windowWidth += script.screenX + random.Between(0, 40);
      script.windowHeight += script.screenY + random.Between(0, 40);
    }
    script.slots = random.Between(3, 6);
    // Must come before the first MakeSprite, which writes into this by index.
    slots.assign(script.slots, Slot{});
    clearColour = random.Chance(0.5) ? 0 : random.Bits() & 0x00FFFFFFu;
    const int first = random.Between(2, 10);
    // Frame numbers at which a hidden window is shown and a freed slot made again; -1 means none
    // is pending, so at most one of each is under way.
    int hiddenUntil = -1, remakeSlot = -1, remakeAt = -1;
    for (int f = 0; f < frameCount; ++f) {
      Frame frame;
      if (f == 0) {
        // All slots are made before the first quad, because NewQuad reads their sizes.
        for (int s = 0; s < script.slots; ++s) frame.ops.push_back(MakeSprite(s));
        for (int i = 0; i < first; ++i) scene.push_back(NewQuad(AnySlot()));
      } else if (!random.Chance(0.12)) {
        const int changes = random.Between(1, 3);
        for (int i = 0; i < changes; ++i) Mutate();
      }
      // Between frames.
      if (f > 0 && random.Chance(0.05)) frame.ops.push_back(PaintOp(ShownSlot()));
      if (f == remakeAt) {
        frame.ops.push_back(MakeSprite(remakeSlot));
        // About half of the slot's quads are fitted to the new size; the rest keep geometry made
        // for the old one.
        for (Op& q : scene) {
          if (q.sprite == remakeSlot && random.Chance(0.5)) q = NewQuad(remakeSlot);
        }
        remakeAt = -1;
      } else if (f > 0 && remakeAt < 0 && random.Chance(0.025)) {
        remakeSlot = ShownSlot();
        Op op;
        op.kind = OpKind::FreeSprite;
        op.sprite = remakeSlot;
        frame.ops.push_back(op);
        slots[remakeSlot].exists = false;
        // At least one frame passes with the slot freed while the scene's quads still name it. If
        // the script ends first, it is not made again.
        remakeAt = f + random.Between(1, 5);
      }
      if (f == hiddenUntil) {
        frame.ops.push_back(Simple(OpKind::Show));
        hiddenUntil = -1;
      } else if (f > 0 && hiddenUntil < 0 && scope.hiding && random.Chance(0.015)) {
        frame.ops.push_back(Simple(OpKind::Hide));
        // Out of sight for two to six frames, or to the end of the script if that comes sooner.
        hiddenUntil = f + random.Between(2, 6);
      }
      // No expose while hidden: on X11 both use the same covering window, and an expose would take
      // away the cover that hides the program.
      if (f > 0 && scope.exposes && hiddenUntil < 0 && random.Chance(0.03))
        frame.ops.push_back(ExposeOp());
      frame.ops.push_back(Simple(OpKind::Clear, clearColour));
      // Copies, so that later changes to the scene leave the frames already written alone.
      for (const Op& q : scene) frame.ops.push_back(q);
      // Between quads.
      const auto between = [&](Op op) {
        const int quads = static_cast<int>(scene.size());
        // Counts from the end, so the op lands after the frame's first clear and not among the ops
        // ahead of it. With 8 ops of which 5 are quads, the index is 3 to 8, where 8 appends.
        const int at = static_cast<int>(frame.ops.size()) - quads + random.Below(quads + 1);
        frame.ops.insert(frame.ops.begin() + at, std::move(op));
      };
      if (f > 0 && random.Chance(0.03)) between(Simple(OpKind::Clear, random.Bits() & 0x00FFFFFFu));
      if (f > 0 && random.Chance(0.03)) between(PaintOp(ShownSlot()));
      if (f > 0 && scope.exposes && hiddenUntil < 0 && random.Chance(0.02)) between(ExposeOp());
      if (f > 0 && random.Chance(0.004)) {
        // Borrows sprite, texture coordinates, colours, alpha and blend from a random quad; the
        // geometry is replaced below by a square of 3 by 3 in strip order.
        Op flood = NewQuad(AnySlot());
        flood.kind = OpKind::Flood;
        flood.form = QuadForm::Record;
        // Four less than the screen's size keeps the whole square on it.
        const float x = random.Uniform(0, script.screenWidth - 4),
                    y = random.Uniform(0, script.screenHeight - 4);
        constexpr float Dx[4] = {0, 3, 0, 3}, Dy[4] = {0, 0, 3, 3};
        for (int i = 0; i < 4; ++i) {
          flood.v[i].x = x + Dx[i];
          flood.v[i].y = y + Dy[i];
          flood.v[i].z = 0;
          flood.v[i].rhw = 1;
        }
        // Clears an offset NewQuad may have drawn, which would move the square off its chosen
        // place.
        flood.x = flood.y = 0;
        flood.count = 8192 + random.Between(1, 400);
        between(flood);
      }
      script.frames.push_back(std::move(frame));
    }
  }
};

// Text form helpers.
std::string Float(float value) {
  char text[32];
  // Nine significant digits bring back the same float when read, so a replayed file draws what the
  // seed drew: 0.1f is written as 0.100000001.
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  return text;
}

std::string Hex(std::uint32_t value) {
  char text[16];
  // The 0x prefix is needed: ParseHex lets strtoul choose the base from it.
  std::snprintf(text, sizeof text, "0x%08x", value);
  return text;
}

// ParseOp compares against these same words, so changing one makes files already kept unreadable.
const char* KindName(OpKind kind) {
  switch (kind) {
    case OpKind::Clear:
      return "clear";
    case OpKind::Quad:
      return "quad";
    case OpKind::Paint:
      return "paint";
    case OpKind::FreeSprite:
      return "free";
    case OpKind::MakeSprite:
      return "make";
    case OpKind::ExposeWindow:
      return "expose";
    case OpKind::Hide:
      return "hide";
    case OpKind::Show:
      return "show";
    case OpKind::Flood:
      return "flood";
  }
  return "?";
}

// Written and read through this one function too, with the same tie to kept files.
const char* FormName(QuadForm form) {
  switch (form) {
    case QuadForm::Record:
      return "record";
    case QuadForm::Transform:
      return "transform";
    case QuadForm::Untransformed:
      return "untransformed";
  }
  return "?";
}

std::string BoxText(const Box& b) {
  return std::to_string(b.x) + "," + std::to_string(b.y) + "," + std::to_string(b.width) + "," +
         std::to_string(b.height) + "," + Hex(b.abgr);
}

// Fields are parted by spaces and numbers within a field by commas, which is how ParseOp cuts the
// line; a value must therefore hold no space. Only fields that matter to the kind are written, and
// the rest read back as an Op's defaults.
std::string OpText(const Op& op) {
  std::string line = KindName(op.kind);
  switch (op.kind) {
    case OpKind::Clear:
      line += " colour=" + Hex(op.colour);
      break;
    case OpKind::Quad:
    case OpKind::Flood:
      line += " s=" + std::to_string(op.sprite);
      if (op.kind == OpKind::Flood) line += " count=" + std::to_string(op.count);
      line += std::string(" form=") + FormName(op.form) + " at=" + std::to_string(op.x) + "," +
              std::to_string(op.y) + " alpha=" + std::to_string(op.alpha) +
              " blend=" + std::to_string(op.blendSrc) + "," + std::to_string(op.blendDst);
      if (op.form == QuadForm::Untransformed) {
        line += " size=" + std::to_string(op.width) + "," + std::to_string(op.height);
      }
      // Written for every form: even where the places come from elsewhere, colours and texture
      // coordinates are held here.
      for (int i = 0; i < 4; ++i) {
        const QuadVertex& v = op.v[i];
        line += " v" + std::to_string(i) + "=" + Float(v.x) + "," + Float(v.y) + "," + Float(v.z) +
                "," + Float(v.rhw) + "," + Hex(v.colour) + "," + Float(v.u) + "," + Float(v.v);
      }
      if (op.form == QuadForm::Transform) {
        for (int c = 0; c < 4; ++c) {
          line += " c" + std::to_string(c) + "=" + Float(op.corners[c][0]) + "," +
                  Float(op.corners[c][1]) + "," + Float(op.corners[c][2]);
        }
      }
      break;
    case OpKind::Paint:
      line += " s=" + std::to_string(op.sprite) + " box=" + BoxText(op.box);
      break;
    case OpKind::FreeSprite:
      line += " s=" + std::to_string(op.sprite);
      break;
    case OpKind::MakeSprite:
      line += " s=" + std::to_string(op.sprite) + " size=" + std::to_string(op.width) + "," +
              std::to_string(op.height) + " flags=" + std::to_string(op.flags);
      // One field for each box, in order; ParseOp appends them one by one.
      for (const Box& b : op.boxes) line += " box=" + BoxText(b);
      break;
    case OpKind::ExposeWindow:
      line += " box=" + BoxText(op.box);
      break;
    case OpKind::Hide:
    case OpKind::Show:
      break;
  }
  return line;
}

// Comma-separated numbers of one field.
std::vector<std::string> Split(const std::string& text) {
  // An empty field in the middle counts as a part, but a comma at the end adds none: "1,,2" gives
  // three and "1," one. Callers check the number of parts.
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, ',')) parts.push_back(part);
  return parts;
}

bool ParseFloat(const std::string& text, float& out) {
  char* end = nullptr;
  out = std::strtof(text.c_str(), &end);
  // Refuses empty text and anything left after the number; `out` has been written by then even so.
  return end != text.c_str() && *end == '\0';
}
bool ParseInt(const std::string& text, int& out) {
  char* end = nullptr;
  // Base 0 takes decimal and 0x, and also octal: a hand-written 010 reads as 8.
  const long value = std::strtol(text.c_str(), &end, 0);
  out = static_cast<int>(value);
  return end != text.c_str() && *end == '\0';
}
bool ParseHex(const std::string& text, std::uint32_t& out) {
  char* end = nullptr;
  out = static_cast<std::uint32_t>(std::strtoul(text.c_str(), &end, 0));
  return end != text.c_str() && *end == '\0';
}
bool ParseBox(const std::string& text, Box& box) {
  const std::vector<std::string> p = Split(text);
  // Stops at the first field that does not read, leaving the box partly filled.
  return p.size() == 5 && ParseInt(p[0], box.x) && ParseInt(p[1], box.y) &&
         ParseInt(p[2], box.width) && ParseInt(p[3], box.height) && ParseHex(p[4], box.abgr);
}
bool ParsePair(const std::string& text, int& a, int& b) {
  const std::vector<std::string> p = Split(text);
  return p.size() == 2 && ParseInt(p[0], a) && ParseInt(p[1], b);
}

// Expects a fresh Op: fields the line leaves out keep what was in it, and boxes are added to those
// present.
bool ParseOp(const std::string& line, Op& op) {
  std::istringstream in(line);
  std::string word;
  in >> word;
  bool known = false;
  for (OpKind kind :
       {OpKind::Clear, OpKind::Quad, OpKind::Paint, OpKind::FreeSprite, OpKind::MakeSprite,
        OpKind::ExposeWindow, OpKind::Hide, OpKind::Show, OpKind::Flood}) {
    if (word == KindName(kind)) op.kind = kind, known = true;
  }
  if (!known) return false;
  while (in >> word) {
    const std::size_t eq = word.find('=');
    // A word without '=' refuses the whole line rather than being skipped.
    if (eq == std::string::npos) return false;
    const std::string key = word.substr(0, eq), value = word.substr(eq + 1);
    bool ok = true;
    if (key == "colour") {
      ok = ParseHex(value, op.colour);
    } else if (key == "s") {
      ok = ParseInt(value, op.sprite);
    } else if (key == "count") {
      ok = ParseInt(value, op.count);
    } else if (key == "form") {
      ok = false;
      for (QuadForm form : {QuadForm::Record, QuadForm::Transform, QuadForm::Untransformed}) {
        if (value == FormName(form)) op.form = form, ok = true;
      }
    } else if (key == "at") {
      ok = ParsePair(value, op.x, op.y);
    } else if (key == "alpha") {
      ok = ParseInt(value, op.alpha);
    } else if (key == "blend") {
      ok = ParsePair(value, op.blendSrc, op.blendDst);
    } else if (key == "size") {
      ok = ParsePair(value, op.width, op.height);
    } else if (key == "flags") {
      ok = ParseInt(value, op.flags);
    } else if (key == "box") {
      Box box;
      ok = ParseBox(value, box);
      // Works because the kind is the line's first word and so is known before any box.
      if (op.kind == OpKind::MakeSprite) {
        op.boxes.push_back(box);
      } else {
        op.box = box;
      }
    } else if (key.size() == 2 && key[0] == 'v' && key[1] >= '0' && key[1] <= '3') {
      const std::vector<std::string> p = Split(value);
      // The test on the key lets only 0 to 3 through, so the index stays within the four vertices.
      QuadVertex& v = op.v[key[1] - '0'];
      ok = p.size() == 7 && ParseFloat(p[0], v.x) && ParseFloat(p[1], v.y) &&
           ParseFloat(p[2], v.z) && ParseFloat(p[3], v.rhw) && ParseHex(p[4], v.colour) &&
           ParseFloat(p[5], v.u) && ParseFloat(p[6], v.v);
    } else if (key.size() == 2 && key[0] == 'c' && key[1] >= '0' && key[1] <= '3') {
      const std::vector<std::string> p = Split(value);
      float* c = op.corners[key[1] - '0'];
      ok = p.size() == 3 && ParseFloat(p[0], c[0]) && ParseFloat(p[1], c[1]) &&
           ParseFloat(p[2], c[2]);
    } else {
      // An unknown key is refused, so a misspelt field in an edited script shows up instead of
      // falling back to a default.
      ok = false;
    }
    if (!ok) return false;
  }
  return true;
}

}  // namespace

Script Generate(std::uint64_t seed, int frames, const Scope& scope) {
  // The values follow the order in which Generator declares its members; adding or moving a member
  // there means changing this line.
  Generator generator{Random{seed}, scope, Script{}, {}, {}, 0};
  generator.Run(frames);
  generator.script.seed = seed;
  return generator.script;
}

std::string FrameText(const Frame& frame) {
  std::string text;
  // The indent is for the reader; ParseScript strips leading spaces.
  for (const Op& op : frame.ops) text += "  " + OpText(op) + "\n";
  return text;
}

std::string ScriptText(const Script& s) {
  std::string text = "script seed=" + std::to_string(s.seed) +
                     " screen=" + std::to_string(s.screenWidth) + "," +
                     std::to_string(s.screenHeight) + " window=" + std::to_string(s.windowWidth) +
                     "," + std::to_string(s.windowHeight) + " at=" + std::to_string(s.screenX) +
                     "," + std::to_string(s.screenY) + " slots=" + std::to_string(s.slots) + "\n";
  for (std::size_t f = 0; f < s.frames.size(); ++f) {
    // The number is for the reader alone: ParseScript counts frames by their lines, so frames can
    // be cut from a file without renumbering the rest.
    text += "frame " + std::to_string(f) + "\n" + FrameText(s.frames[f]);
  }
  return text;
}

bool ParseScript(const std::string& text, Script& script, std::string* whyNot) {
  script = Script{};
  std::istringstream in(text);
  std::string line;
  // Counts blank and comment lines too, so the number in a message matches the file as an editor
  // shows it.
  int number = 0;
  bool header = false;
  // Returns false itself, so a caller can report and leave in one statement. `script` then holds
  // whatever had been read up to that line.
  const auto fail = [&](const char* why) {
    if (whyNot != nullptr) *whyNot = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos || line[start] == '#') continue;
    line = line.substr(start);
    // rfind from position 0 tests whether the line starts with the word.
    if (line.rfind("script", 0) == 0) {
      std::istringstream words(line.substr(6));
      std::string word;
      while (words >> word) {
        const std::size_t eq = word.find('=');
        if (eq == std::string::npos) return fail("a field without '='");
        const std::string key = word.substr(0, eq), value = word.substr(eq + 1);
        bool ok = true;
        if (key == "seed") {
          script.seed = std::strtoull(value.c_str(), nullptr, 10);
        } else if (key == "screen") {
          ok = ParsePair(value, script.screenWidth, script.screenHeight);
        } else if (key == "window") {
          ok = ParsePair(value, script.windowWidth, script.windowHeight);
        } else if (key == "at") {
          ok = ParsePair(value, script.screenX, script.screenY);
        } else if (key == "slots") {
          ok = ParseInt(value, script.slots);
        } else {
          ok = false;
        }
        if (!ok) return fail("a header field that does not read");
      }
      header = true;
    } else if (line.rfind("frame", 0) == 0) {
      if (!header) return fail("a frame before the script line");
      script.frames.emplace_back();
    } else {
      if (script.frames.empty()) return fail("an op before the first frame");
      Op op;
      if (!ParseOp(line, op)) return fail("an op that does not read");
      // These kinds name a slot, and a number outside the header's count is refused here. An op
      // without an "s" field is tested with the Op's default.
      if ((op.kind == OpKind::Quad || op.kind == OpKind::Flood || op.kind == OpKind::Paint ||
           op.kind == OpKind::FreeSprite || op.kind == OpKind::MakeSprite) &&
          (op.sprite < 0 || op.sprite >= script.slots)) {
        return fail("a sprite slot out of range");
      }
      script.frames.back().ops.push_back(std::move(op));
    }
  }
  // Reached for an empty file or one of comments alone. A header with no frames after it is
  // accepted.
  if (!header) return fail("no script line");
  return true;
}

int QuadCount(const Frame& frame) {
  int count = 0;
  // Adds 1 for each plain quad; a flood is a kind of its own and is not counted, however many it
  // draws.
  for (const Op& op : frame.ops) count += op.kind == OpKind::Quad;
  return count;
}

}  // namespace present_fuzz
