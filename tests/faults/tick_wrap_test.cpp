// The whole program, headless, run through the same scripted second and a
// half three times: from an ordinary tick, and with the tick counter passing
// 2^31 (where its signed reading turns negative) and 2^32 (where it wraps)
// in the middle of a hold, of fades and of the blinking. Every pass must
// leave the buttons and the drawn quads exactly as in the ordinary run.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "app/shell.h"
#include "buttons/buttons.h"
#include "platform/null/null_backend.h"

namespace {

constexpr std::uint32_t PassMs = 16;
constexpr int Passes = 200;
constexpr int ClickPass = 35;       // a left click on Start
constexpr int SpaceDownPass = 110;  // Start's hotkey held for four passes
constexpr int SpaceUpPass = 114;

struct ButtonTrace {
  std::int32_t state, fadeDirection, pressed, autoToggle;
  float fadeLevel;
  bool operator==(const ButtonTrace&) const = default;
};

struct PassTrace {
  std::vector<ButtonTrace> buttons;  // in list order
  std::vector<RecordedQuad> quads;   // as drawn in that pass
};

bool SameQuads(const std::vector<RecordedQuad>& a, const std::vector<RecordedQuad>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::memcmp(a[i].vertices, b[i].vertices, sizeof a[i].vertices) != 0 ||
        a[i].sprite != b[i].sprite || a[i].blendSrc != b[i].blendSrc ||
        a[i].blendDst != b[i].blendDst) {
      return false;
    }
  }
  return true;
}

// Pointer positions the script moves to, by pass.
struct Move {
  int pass;
  int x, y;
};
constexpr Move Moves[] = {
    {0, 300, 100},   // away from every button
    {30, 105, 35},   // onto Start
    {40, 300, 100},  // away again
    {150, 35, 35},   // onto the left blinker: its toggling pauses
    {170, 300, 100},
};

std::vector<PassTrace> RunScript(std::uint32_t firstTick) {
  SelectHeadlessMode();
  HeadlessUseRealClock(false);
  HeadlessSetTick(firstTick);
  std::vector<PassTrace> trace;
  if (!StartShell()) {
    ADD_FAILURE() << ShellFailureLine();
    return trace;
  }
  SetQuadRecording(true);
  int pointerX = 0, pointerY = 0;
  for (int pass = 0; pass < Passes; ++pass) {
    if (pass > 0) HeadlessAdvanceTick(PassMs);
    for (const Move& move : Moves) {
      if (move.pass != pass) continue;
      HeadlessMovePointer(move.x - pointerX, move.y - pointerY);
      pointerX = move.x;
      pointerY = move.y;
    }
    if (pass == ClickPass) HeadlessQueueMessage(WindowMessage::LeftRelease);
    if (pass == SpaceDownPass) HeadlessSetKey(ScanSpace, true);
    if (pass == SpaceUpPass) HeadlessSetKey(ScanSpace, false);

    ClearRecordedQuads();
    EXPECT_TRUE(RunFramePass());
    PassTrace entry;
    for (const Button& b : TheButtonList().items) {
      entry.buttons.push_back({b.state, b.fadeDirection, b.pressed, b.autoToggle, b.fadeLevel});
    }
    for (std::size_t i = 0; i < RecordedQuadCount(); ++i) entry.quads.push_back(RecordedQuadAt(i));
    trace.push_back(std::move(entry));
  }
  StopShell();
  return trace;
}

enum { Links, Start, Stop, Level, Rechts };  // list order

struct Crossing {
  const char* name;
  std::uint32_t boundary;
  int pass;  // the boundary lies between this pass and the next
};

void PrintTo(const Crossing& crossing, std::ostream* out) {
  *out << crossing.name;
}

// Offsets of 5 ms keep every pass's tick off 0 itself, which the shell takes
// for "no previous pass".
std::uint32_t FirstTickCrossingAfter(const Crossing& c) {
  return c.boundary - static_cast<std::uint32_t>(c.pass) * PassMs - 5u;
}

class TickWrapFault : public ::testing::TestWithParam<Crossing> {};

TEST_P(TickWrapFault, HoldsFadesAndBlinkingKeepTheirTiming) {
  std::vector<PassTrace> ordinary = RunScript(1000000);
  std::vector<PassTrace> crossing = RunScript(FirstTickCrossingAfter(GetParam()));
  ASSERT_EQ(ordinary.size(), static_cast<std::size_t>(Passes));
  ASSERT_EQ(crossing.size(), ordinary.size());
  for (int pass = 0; pass < Passes; ++pass) {
    SCOPED_TRACE("pass " + std::to_string(pass));
    ASSERT_EQ(crossing[pass].buttons.size(), 5u);
    for (int b = 0; b < 5; ++b) {
      const ButtonTrace& want = ordinary[pass].buttons[b];
      const ButtonTrace& got = crossing[pass].buttons[b];
      ASSERT_TRUE(got == want) << "button " << b << ": state " << got.state << " (want "
                               << want.state << "), fade " << got.fadeLevel << " (want "
                               << want.fadeLevel << "), direction " << got.fadeDirection
                               << ", pressed " << got.pressed << ", autoToggle " << got.autoToggle;
    }
    ASSERT_TRUE(SameQuads(crossing[pass].quads, ordinary[pass].quads));
  }
}

// The ordinary run itself must show what the comparison relies on, or two
// equally frozen runs would pass it.
TEST(TickWrapFaultReference, OrdinaryRunBlinksHoldsAndFades) {
  std::vector<PassTrace> run = RunScript(1000000);
  ASSERT_EQ(run.size(), static_cast<std::size_t>(Passes));

  // The left blinker toggles every 13 passes (208 ms, the first over 200),
  // and not while the pointer rests on it.
  std::vector<int> toggles;
  for (int pass = 1; pass < Passes; ++pass) {
    if (run[pass].buttons[Links].state != run[pass - 1].buttons[Links].state) {
      toggles.push_back(pass);
    }
  }
  ASSERT_GE(toggles.size(), 8u);
  for (std::size_t i = 1; i < toggles.size(); ++i) {
    if (toggles[i - 1] < 150 && toggles[i] < 150) {
      EXPECT_EQ(toggles[i] - toggles[i - 1], 13) << "toggle at pass " << toggles[i];
    }
    EXPECT_FALSE(toggles[i] >= 150 && toggles[i] < 170) << "toggled under the pointer";
  }

  // The click switches Start off; its hold ends in the first pass more than
  // 600 ms later (38 passes of 16 ms), when it turns On again.
  EXPECT_EQ(run[ClickPass].buttons[Start].state, Off);
  EXPECT_EQ(run[ClickPass + 37].buttons[Start].state, Off);
  EXPECT_EQ(run[ClickPass + 38].buttons[Start].state, On);
  EXPECT_EQ(run[SpaceUpPass + 37].buttons[Start].state, Off);
  EXPECT_EQ(run[SpaceUpPass + 38].buttons[Start].state, On);

  // While it fades out, its level falls by 16 ms x 1500 per second a pass.
  float drop =
      run[ClickPass + 2].buttons[Start].fadeLevel - run[ClickPass + 3].buttons[Start].fadeLevel;
  EXPECT_FLOAT_EQ(drop, 24.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Crossings, TickWrapFault,
    ::testing::Values(Crossing{"SignedLimitDuringTheClickHold", 0x80000000u, ClickPass + 5},
                      Crossing{"SignedLimitDuringTheHotkeyHold", 0x80000000u, SpaceUpPass + 10},
                      Crossing{"WrapDuringTheClickHold", 0u, ClickPass + 5},
                      Crossing{"WrapWhileBlinkingUnderThePointer", 0u, 160}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
