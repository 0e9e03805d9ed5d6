// Frames the present fuzzer (fuzz/presents/) found to differ from the whole
// redraw, each shrunk to its smallest form, played here through the same
// player on SDL's offscreen window: forced whole, then on the path named,
// every present read back and compared pixel for pixel.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "fuzz/presents/minimise.h"
#include "fuzz/presents/player.h"
#include "fuzz/presents/script.h"
#include "platform/platform.h"
#include "platform/testing.h"

namespace {

using namespace present_fuzz;

// SDL's offscreen window: one buffer that shows what is drawn, read back
// through the platform; exposes queued as a window system would send them.
class OffscreenStage : public Stage {
 public:
  Scope Offers() const override { return Scope{true, false}; }
  bool Attach(void*, std::string*) override { return true; }
  bool Grab(Picture& picture) override {
    const int width = screenWidth, height = screenHeight;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    if (ReadScreenPixels(rgba.data()) != 1) return false;
    picture.width = width;
    picture.height = height;
    picture.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
      for (int c = 0; c < 3; ++c) picture.rgb[i * 3 + c] = rgba[i * 4 + c];
    }
    return true;
  }
  // The readback draws what is pending, which a grab in mid-frame must not.
  bool GrabsMidFrame() const override { return false; }
  void ExposePart(const Box&) override {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_EXPOSED;
    SDL_PushEvent(&e);
    while (NextWindowEvent() != EventNone) {
    }
  }
  void Hide() override {}
  void Show() override {}
  int screenWidth = 0, screenHeight = 0;
};

struct FoundCase {
  const char* name;
  const char* path;  // BB_PRESENT of the partial play
  const char* script;
};

const FoundCase Cases[] = {
    // A corner at z = 1.5e-38: w = 1.5e-38 is a normal float, but x_ndc w
    // and y_ndc w are not, and the shader flushes them to zero, so the
    // triangle reaches the screen's centre. Its corners' bounds (39, 9
    // 12 x 22) were the damage; the frame must be drawn whole.
    {"TinyPositiveDepthReachesTheCentre", "copy",
     R"(script seed=0 screen=256,192 window=256,192 at=0,0 slots=1
frame 0
  make s=0 size=64,8 flags=12 box=0,0,64,8,0xff3070c0 box=10,2,20,4,0xff20a0f0
  clear colour=0x00ddb5a1
frame 1
  clear colour=0x00ddb5a1
  quad s=0 form=transform at=0,0 alpha=255 blend=5,6 v0=0,0,0,1,0x00ffffff,0,0 v1=0,0,0,1,0x00ffffff,1,0 v2=0,0,0,1,0x00ffffff,0,1 v3=0,0,0,1,0x00ffffff,1,1 c0=40,10,1 c1=50,10,1 c2=50,30,1.5e-38 c3=40,30,1
)"},
    // Two new quads of one texture: the whole redraw draws them in one call,
    // the partial one drew the first alone inside its rectangle, and the
    // rotated second, which crosses the screen's edge, changed which texel
    // rows of the first fall on rows 112..124.
    {"AQuadIsDrawnInTheCallTheWholeRedrawMakes", "copy",
     R"(script seed=101 screen=256,192 window=269,226 at=3,16 slots=2
frame 0
  make s=1 size=67,77 flags=12 box=40,67,16,25,0x224e8408 box=-2,41,45,8,0xc7149e8d box=19,69,41,33,0x0031b399 box=48,0,11,29,0xffe8bec4 box=52,49,50,56,0x74ec4d23
  clear colour=0x00000000
frame 1
  clear colour=0x00031eb7
frame 2
  clear colour=0x00031eb7
  quad s=1 form=record at=0,0 alpha=255 blend=5,6 v0=186.5,85.5,0,1,0x00ffffff,0,0 v1=253.5,85.5,0,1,0x00ffffff,2,0 v2=186.5,162.5,0,1,0x00ffffff,0,4 v3=253.5,162.5,0,1,0x00ffffff,2,4
  quad s=1 form=transform at=-13,-15 alpha=255 blend=5,6 v0=0,0,0,0,0x00ffffff,0.207410559,0.706991494 v1=0,0,0,0,0x00ffffff,0.306055248,0.706991494 v2=0,0,0,0,0x00ffffff,0.207410559,0.793098271 v3=0,0,0,0,0x00ffffff,0.306055248,0.793098271 c0=54.5573502,19.5030899,1 c1=0.784093857,62.1724739,1 c2=-48.2538528,0.373355865,1 c3=5.51940346,-42.2960281,1
)"},
    // The picture path with the screen at (29, 27) in its window: drawn at
    // the picture's corner, the quad's repeated texture (u 0..4 over 67
    // columns) took other texels along column 229 than the whole redraw at
    // the screen's place in the window.
    {"ThePictureIsDrawnWhereTheScreenLies", "picture",
     R"(script seed=16 screen=256,192 window=312,236 at=29,27 slots=1
frame 0
  make s=0 size=64,8 flags=4 box=15,2,24,7,0x7e252333 box=56,4,3,7,0x8010be82 box=6,-1,60,2,0x87779d0d
  clear colour=0x00000000
frame 1
  clear colour=0x008017eb
  quad s=0 form=record at=0,0 alpha=255 blend=5,6 v0=195.5,63.5,0,1,0x00ffffff,0,0 v1=262.5,63.5,0,1,0x00ffffff,4,0 v2=195.5,140.5,0,1,0x00ffffff,0,3 v3=262.5,140.5,0,1,0x00ffffff,4,3
)"},
    // A quad with a corner at x = -1e20 beside a small quad with repeated
    // texels, then gone: the small one, unchanged, was drawn in one call with
    // it, and the whole redraw without it took another texel at (78, 144).
    {"AQuadOutsideTheScreenIsDrawnInACallOfItsOwn", "copy",
     R"(script seed=107 screen=256,192 window=256,192 at=0,0 slots=3
frame 0
  make s=2 size=67,77 flags=12 box=30,69,35,70,0x1b480c7e box=59,27,34,17,0x004693a5 box=46,40,31,76,0xff289fae
  clear colour=0x00000000
frame 1
  clear colour=0x0093798c
  quad s=2 form=untransformed at=78,139 alpha=149 blend=5,6 size=3,11 v0=0,0,0,1,0x00ffffff,0,0 v1=0,0,0,1,0x00ffffff,4,0 v2=0,0,0,1,0x00ffffff,0,2 v3=0,0,0,1,0x00ffffff,4,2
  quad s=2 form=transform at=0,0 alpha=255 blend=5,6 v0=0,0,0,0,0x00ffffff,0,0 v1=0,0,0,0,0x00ffffff,1,0 v2=0,0,0,0,0x00ffffff,0,1 v3=0,0,0,0,0x00ffffff,1,1 c0=95.624733,127.393066,1 c1=99.624733,127.393066,1 c2=-1.00000002e+20,131.393066,1 c3=95.624733,131.393066,1
frame 2
  clear colour=0x0093798c
  quad s=2 form=untransformed at=78,139 alpha=149 blend=5,6 size=3,11 v0=0,0,0,1,0x00ffffff,0,0 v1=0,0,0,1,0x00ffffff,4,0 v2=0,0,0,1,0x00ffffff,0,2 v3=0,0,0,1,0x00ffffff,4,2
)"},
    // More quads than a frame's record holds, the screen at (12, 17) in a
    // larger window: the whole redraw drew the frame in two parts, and the
    // second blackened the whole drawable again, its clear with it.
    {"AFrameDrawnThroughInPartsKeepsItsClear", "picture",
     R"(script seed=2006 screen=200,150 window=215,192 at=12,17 slots=1
frame 0
  make s=0 size=64,8 flags=12 box=31,2,5,4,0x94d7a56a box=17,4,39,8,0xff549cbf
  clear colour=0x00000000
frame 1
  clear colour=0x001112e9
  flood s=0 count=8193 form=record at=0,0 alpha=255 blend=5,6 v0=133.445404,119.834206,0,1,0x00ffffff,0,0 v1=136.445404,119.834206,0,1,0x00ffffff,1,0 v2=133.445404,122.834206,0,1,0x00ffffff,0,1 v3=136.445404,122.834206,0,1,0x00ffffff,1,1
)"},
};

void PrintTo(const FoundCase& c, std::ostream* out) {
  *out << c.name << " on the " << c.path << " path";
}

class FoundByTheFuzzer : public ::testing::TestWithParam<FoundCase> {};

TEST_P(FoundByTheFuzzer, EveryPresentEqualsTheWholeRedraw) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  Script script;
  std::string whyNot;
  ASSERT_TRUE(ParseScript(GetParam().script, script, &whyNot)) << whyNot;
  OffscreenStage stage;
  stage.screenWidth = script.screenWidth;
  stage.screenHeight = script.screenHeight;
  Checker checker(stage, GetParam().path);
  const Outcome outcome = checker.Check(script);
  ASSERT_EQ(outcome.failure, "");
  EXPECT_EQ(outcome.pathName, GetParam().path);
  EXPECT_EQ(outcome.compared, script.frames.size()) << "every present was read and compared";
  EXPECT_FALSE(outcome.differs) << outcome.label << ": " << outcome.difference;
}

INSTANTIATE_TEST_SUITE_P(Cases, FoundByTheFuzzer, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
