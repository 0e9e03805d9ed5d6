// Every picture a partial present leaves on screen equals the whole frame
// drawn afresh, pixel for pixel. The program's own frames are recorded once,
// headless, from a scripted run (the blinking, hover fades, the pointer
// sweeping the row, going between buttons and to the screen's corners, a
// click on Start with its hold); then the same frames are played through the
// real renderer on each present path, with a texture redrawn between frames
// and in mid-frame, exposes between frames and during one, and a clear
// colour changed for a few frames (each change the whole screen). After
// every present and every expose the screen is read back and compared with
// the whole-redraw path's.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "scripted_frames.h"
#include "tests/support/real_platform.h"

namespace {

using scripted::Recording;

Recording RecordScript() {
  Recording recording;
  std::string failure;
  if (!scripted::RecordProgram(recording, failure)) ADD_FAILURE() << failure;
  return recording;
}

using Picture = std::vector<std::uint8_t>;

struct Playback {
  std::string path;
  std::vector<Picture> pictures;  // after each present and each expose
  std::vector<std::string> labels;
  PresentStats stats;
  std::uint64_t presents = 0;
};

Picture ReadPicture() {
  Picture picture(static_cast<std::size_t>(ScreenW) * ScreenH * 4);
  EXPECT_EQ(ReadScreenPixels(picture.data()), 1);
  return picture;
}

// The recorded frames through the real platform on the path BB_PRESENT asks for.
void Play(const Recording& recording, const char* path, Playback& out) {
  setenv("BB_PRESENT", path, 1);
  ASSERT_NO_FATAL_FAILURE(StartRealPlatform());
  out.path = PresentPathName();
  EXPECT_TRUE(scripted::PlayRecording(recording, Expose, [&](const std::string& label) {
    out.pictures.push_back(ReadPicture());
    out.labels.push_back(label);
  }));
  out.stats = PresentStatistics();
  out.presents = PresentsSwapped();
  FreeRuntimeServices();
  unsetenv("BB_PRESENT");
}

// The path BB_PRESENT=`asked` takes on SDL's offscreen window: the one
// named, or for "hardware" the swap path a GPU would take, whose one
// buffer always holds the frame presented last.
std::string PathTakenFor(const char* asked) {
  return std::string(asked) == "hardware" ? "swap" : asked;
}

// "" when equal, else the first pixel that differs.
std::string FirstDifference(const Picture& got, const Picture& want) {
  for (std::size_t i = 0; i + 3 < want.size(); i += 4) {
    if (std::memcmp(&got[i], &want[i], 3) == 0) continue;
    const std::size_t pixel = i / 4;
    char line[160];
    std::snprintf(line, sizeof line,
                  "pixel (%zu, %zu) is %02x%02x%02x, the whole redraw %02x%02x%02x",
                  pixel % ScreenW, pixel / ScreenW, got[i], got[i + 1], got[i + 2], want[i],
                  want[i + 1], want[i + 2]);
    return line;
  }
  return "";
}

class Exactness : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() {
    recording = new Recording(RecordScript());
    whole = new Playback;
    Play(*recording, "whole", *whole);
  }
  static void TearDownTestSuite() {
    delete recording;
    delete whole;
  }
  static Recording* recording;
  static Playback* whole;
};
Recording* Exactness::recording = nullptr;
Playback* Exactness::whole = nullptr;

TEST_P(Exactness, EveryPresentAndExposeEqualsTheWholeRedraw) {
  ASSERT_EQ(recording->frames.size(), static_cast<std::size_t>(scripted::Passes));
  ASSERT_EQ(whole->path, "whole");
  ASSERT_EQ(whole->stats.partialPresents, 0u);
  // The comparison is worth something only if the reference moves: the
  // blinking, the fades and the pointer give many different pictures.
  int changes = 0;
  for (std::size_t i = 1; i < whole->pictures.size(); ++i) {
    changes += whole->pictures[i] != whole->pictures[i - 1];
  }
  ASSERT_GT(changes, scripted::Passes / 2);

  Playback partial;
  ASSERT_NO_FATAL_FAILURE(Play(*recording, GetParam(), partial));
  ASSERT_EQ(partial.path, PathTakenFor(GetParam()));
  ASSERT_EQ(partial.pictures.size(), whole->pictures.size());
  for (std::size_t i = 0; i < partial.pictures.size(); ++i) {
    const std::string difference = FirstDifference(partial.pictures[i], whole->pictures[i]);
    ASSERT_EQ(difference, "") << partial.labels[i];
  }
  // And it was partial: most presents drew only the damage.
  EXPECT_EQ(partial.presents, whole->presents);
  EXPECT_GT(partial.stats.partialPresents, partial.presents / 2);
  EXPECT_LT(partial.stats.pixelsRedrawn * 3, whole->stats.pixelsRedrawn);
}

INSTANTIATE_TEST_SUITE_P(OnEachPath, Exactness, ::testing::Values("copy", "picture", "hardware"),
                         [](const auto& info) { return std::string(info.param); });

// Hand-made frames for what the program's own frames never do, on each path
// that keeps the picture: judged by the pixels the whole frame drew.
class KeptPicture : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    setenv("BB_PRESENT", GetParam(), 1);
    ASSERT_NO_FATAL_FAILURE(StartRealPlatform());
    ASSERT_EQ(PresentPathName(), PathTakenFor(GetParam()));
  }
  void TearDown() override {
    FreeRuntimeServices();
    unsetenv("BB_PRESENT");
  }

  static int Square(std::uint32_t abgr, int x, int y) {
    const int sprite = CreateBlankSprite(AnyId, 4, 4, SpriteFlagTexture);
    BeginSpriteDrawing(sprite);
    SetDrawingMode(DrawModeReplace);
    DrawBox(0, 0, 4, 4, abgr);
    EndDrawing();
    const int quad = CreateQuad(AnyId, sprite);
    TransformQuad(quad, x, y, 1, x + 20, y, 1, x + 20, y + 20, 1, x, y + 20, 1);
    return quad;
  }
  // Swaps made by one present of the quads, `between` called after the first.
  static std::uint64_t Present(std::initializer_list<int> quads, void (*between)() = nullptr) {
    const std::uint64_t before = PresentsSwapped();
    BeginQuadBatch();
    ClearScreen(0);
    for (int quad : quads) {
      DisplayQuad(quad, 0, 0, 255);
      if (between != nullptr && quad == *quads.begin()) between();
    }
    EndQuadBatch();
    EXPECT_EQ(PresentFrame(), 1);
    return PresentsSwapped() - before;
  }
  static std::uint32_t At(int x, int y) {
    Picture picture = ReadPicture();
    const std::uint8_t* p = &picture[(static_cast<std::size_t>(y) * ScreenW + x) * 4];
    return std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
  }
};

// A sprite freed after its quads were recorded has the frame drawn so far;
// the frame then equals the one on screen and is not presented, yet the rest
// of it must reach the kept picture too, or the next partial present shows
// the picture without it.
TEST_P(KeptPicture, AFrameDrawnInPartEarlyThenFoundOnScreenIsKeptWhole) {
  static int freed = 0;
  const int red = Square(0xFF0000FFu, 10, 10), green = Square(0xFF00FF00u, 100, 10);
  freed = QuadRecord(red)->sprite;
  ASSERT_EQ(Present({red, green}), 1u);
  ASSERT_EQ(At(110, 20), 0x00FF00u);
  EXPECT_EQ(Present({red, green}, [] { FreeSprite(freed); }), 0u) << "equal to the one on screen";
  EXPECT_EQ(At(110, 20), 0x00FF00u);
  ASSERT_EQ(Present({red, green}), 1u) << "the freed sprite's quad gone: its place redrawn";
  EXPECT_EQ(At(20, 20), 0u);
  EXPECT_EQ(At(110, 20), 0x00FF00u);
}

// A quad with a corner behind the eye has no bound, and the rasteriser
// draws it by its extent inside the scissor: a frame that holds one, even
// unchanged, is drawn whole. Here one such still quad lies under a square
// that moves away.
TEST_P(KeptPicture, AFrameWithAStillQuadWithoutABoundIsDrawnWhole) {
  const int square = Square(0xFF00FF00u, 10, 30);
  const int unbounded = Square(0xFF0000FFu, 0, 0);
  // Its bottom right corner behind the eye: the top left triangle stays whole.
  TransformQuad(unbounded, 0, 0, 1, 200, 0, 1, 200, 100, -1, 0, 100, 1);
  ASSERT_EQ(Present({unbounded, square}), 1u);
  ASSERT_EQ(At(20, 40), 0x00FF00u);
  const std::uint32_t under = At(5, 5);
  ASSERT_EQ(under, 0xFF0000u) << "the unbounded quad covers its top left";
  TransformQuad(square, 300, 30, 1, 320, 30, 1, 320, 50, 1, 300, 50, 1);
  ASSERT_EQ(Present({unbounded, square}), 1u);
  EXPECT_EQ(PresentStatistics().partialPresents, 0u);
  EXPECT_EQ(At(20, 40), 0xFF0000u) << "the square's old place shows the quad under it";
  EXPECT_EQ(At(310, 40), 0x00FF00u);
}

INSTANTIATE_TEST_SUITE_P(OnEachPath, KeptPicture, ::testing::Values("copy", "picture", "hardware"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
