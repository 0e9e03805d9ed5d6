// The input step, frame by frame: each scenario is a set-up and a table of
// frames (tick, pointer, window event, key held at the poll, frame delta)
// with the result and the fields of one watched button after the frame.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/buttons/fixture.h"

namespace {

constexpr float DT = 1.0f / 64.0f;  // a frame delta exact in binary
constexpr float S = DT * 1500.0f;   // the templates' fade step for it: 23.4375
constexpr float Away = 500.0f;      // pointer x right of every button
constexpr int Click = EventLeftRelease;
constexpr std::uint32_t Created = 1000;  // tick of AddButton in every set-up

// Scene instances by list index.
enum : int { Links = 0, Start = 1, Stop = 2, Level = 3, Rechts = 4 };

struct Frame {
  std::uint32_t tick;
  float px, py;
  int event;
  int keyDown;  // scan code held at this frame's poll, 0 for none
  float delta;
  int result;
  int watch;  // list index of the button checked after the frame
  int state, fadeDirection, autoToggle, pressed;
  float fadeLevel;
  int untouchedFrom = -1;  // buttons from this index on must not change this frame
};

struct Scenario {
  const char* name;
  void (*setup)();
  std::vector<Frame> frames;
};

// Scenarios show by name in failure messages.
void PrintTo(const Scenario& scenario, std::ostream* os) {
  *os << scenario.name;
}

void SceneSetup() {
  AddSceneButtons(Created);
}

// Instances of one template, made at `Created`.
void AddInstances(const Button& t, int count) {
  HeadlessSetTick(Created);
  for (int i = 0; i < count; ++i) AddButton(TheButtonList(), t);
}

Button SceneTemplate(const char* name) {
  DefineButtonTemplates();
  return FindButtonTemplate(TheButtonTemplates(), name);
}

const Scenario Scenarios[] = {
    {"HoverFadesInAndLeavingAnOffButtonFadesOut",
     SceneSetup,
     {
         // tick  px     py  ev  key delta result watch  state dir     auto pr level
         {1010, 215, 10, 0, 0, DT, -1, Stop, Off, FadeIn, 0, 0, 0},  // fade-out stays above 0
         {1030, 215, 10, 0, 0, DT, -1, Stop, Off, FadeIn, 0, 0, 1 * S},
         {1050, 215, 10, 0, 0, DT, -1, Stop, Off, FadeIn, 0, 0, 2 * S},
         {1070, Away, 10, 0, 0, DT, -1, Stop, Off, FadeOut, 0, 0, 3 * S},  // moves, then turns
         {1090, Away, 10, 0, 0, DT, -1, Stop, Off, FadeOut, 0, 0, 2 * S},
     }},
    {"AnOnButtonStaysLitAfterThePointerLeaves",
     SceneSetup,
     {
         {1010, 145, 10, 0, 0, DT, -1, Level, On, FadeIn, 0, 0, 1 * S},
         {1030, Away, 10, 0, 0, DT, -1, Level, On, FadeIn, 0, 0, 2 * S},
         {1050, Away, 10, 0, 0, DT, -1, Level, On, FadeIn, 0, 0, 3 * S},
     }},
    {"ClickTogglesWithItsFadeAndTheHoldTakesReleaseState",
     SceneSetup,
     {
         {2000, 75, 10, Click, 0, DT, 1, Start, Off, FadeOut, 0, 1, 1 * S},
         {2100, 75, 10, 0, 0, DT, -1, Start, Off, FadeOut, 0, 1, 1 * S},  // no hover while held
         {2200, 75, 10, 0, 0, DT, -1, Start, Off, FadeOut, 0, 1, 1 * S},  // 200 ms: still held
         {2201, Away, 10, 0, 0, DT, -1, Start, On, FadeIn, 0, 0, 1 * S},  // released into On
         {2220, Away, 10, 0, 0, DT, -1, Start, On, FadeIn, 0, 0, 2 * S},
     }},
    {"ClickOnAnOffButtonTurnsItOn",
     SceneSetup,
     {
         {2000, 215, 10, Click, 0, DT, 3, Stop, On, FadeIn, 0, 1, 0},
         {2050, 215, 10, 0, 0, DT, -1, Stop, On, FadeIn, 0, 1, 1 * S},
         {2201, Away, 10, 0, 0, DT, -1, Stop, Off, FadeOut, 0, 0, 2 * S},  // release: Off
     }},
    {"HotkeyOnATogglingButtonStopsItWithoutToggling",
     SceneSetup,
     {
         {1200, Away, 10, 0, 0, 0, -1, Links, Locked, FadeOut, 1, 0, 0},  // 200 ms: not yet
         {1201, Away, 10, 0, 0, 0, -1, Links, On, FadeIn, 1, 0, 0},       // toggled
         {1300, Away, 10, 0, ScanLeftShift, 0, -1, Links, On, FadeIn, 1, 0, 0},  // key down
         {1350, Away, 10, 0, 0, 0, 4, Links, On, FadeIn, 0, 1, 0},  // released: still On
         {1500, Away, 10, 0, 0, 0, -1, Links, On, FadeIn, 0, 1, 0},  // no more toggling
         {1551, Away, 10, 0, 0, 0, -1, Links, Off, FadeOut, 0, 0, 0},  // hold ends: releaseState
         {2000, Away, 10, 0, 0, 0, -1, Links, Off, FadeOut, 0, 0, 0},
     }},
    {"ClickOnATogglingButtonTogglesAndStopsIt",
     SceneSetup,
     {
         {1201, Away, 10, 0, 0, 0, -1, Links, On, FadeIn, 1, 0, 0},
         {1250, 10, 10, Click, 0, 0, 4, Links, Off, FadeOut, 0, 1, 0},
         {1600, Away, 10, 0, 0, 0, -1, Links, Off, FadeOut, 0, 0, 0},
     }},
    {"TogglingPausesWhileThePointerIsOver",
     SceneSetup,
     {
         {1201, Away, 10, 0, 0, 0, -1, Links, On, FadeIn, 1, 0, 0},
         {1500, 10, 10, 0, 0, 0, -1, Links, On, FadeIn, 1, 0, 0},
         {1700, 10, 10, 0, 0, 0, -1, Links, On, FadeIn, 1, 0, 0},
         {1701, Away, 10, 0, 0, 0, -1, Links, Off, FadeOut, 1, 0, 0},  // at once on leaving
         {1901, Away, 10, 0, 0, 0, -1, Links, Off, FadeOut, 1, 0, 0},
         {1902, Away, 10, 0, 0, 0, -1, Links, On, FadeIn, 1, 0, 0},
     }},
    {"OneActivationPerFrameLeavesTheLaterButtonsUntouched",
     SceneSetup,
     {
         {1100, Away, 10, 0, ScanLeftShift, 0, -1, Links, Locked, FadeOut, 1, 0, 0},
         // Links' hotkey wins over a click on Start; Start would fade and Rechts
         // would toggle if they were visited.
         {1300, 75, 10, Click, 0, DT, 4, Start, On, FadeIn, 0, 0, 0, Start},
         {1301, 75, 10, 0, 0, DT, -1, Start, On, FadeIn, 0, 0, 1 * S},
         {1302, 75, 10, 0, 0, DT, -1, Rechts, On, FadeIn, 1, 0, 2 * S},  // toggled a frame late
     }},
    {"TwoButtonsWithOneHotkeyActivateOnlyTheFirst",
     [] {
       AddInstances(SceneTemplate("ButtonStop"), 2);
       At(1).groupId = 7;
     },
     {
         {1100, Away, 10, 0, ScanReturn, 0, -1, 1, Off, FadeOut, 0, 0, 0},
         {1150, Away, 10, 0, 0, 0, 3, 1, Off, FadeOut, 0, 0, 0},
         {1160, Away, 10, 0, 0, 0, -1, 1, Off, FadeOut, 0, 0, 0},  // the release was consumed
         {1170, Away, 10, 0, 0, 0, -1, 0, On, FadeOut, 0, 1, 0},
     }},
    {"AHotkeyAndAClickInOneFrameActAsTheHotkey",
     SceneSetup,
     {
         {1100, Away, 10, 0, ScanSpace, DT, -1, Start, On, FadeIn, 0, 0, 1 * S},
         // The hotkey's row comes first: Start toggles without a fade change.
         {1110, 75, 10, Click, 0, DT, 1, Start, Off, FadeIn, 0, 1, 2 * S},
     }},
    {"LockedIgnoresThePointerButTakesItsHotkey",
     [] { AddInstances(SceneTemplate("Button1zu1links"), 1); },
     {
         {1100, 10, 10, Click, 0, DT, -1, 0, Locked, FadeOut, 0, 0, 0},  // no click, no hover
         {1110, 10, 10, 0, ScanLeftShift, DT, -1, 0, Locked, FadeOut, 0, 0, 0},
         {1120, 10, 10, Click, 0, DT, 4, 0, On, FadeOut, 0, 1, 0},  // hotkey first: On
         {1320, 10, 10, 0, 0, DT, -1, 0, On, FadeOut, 0, 1, 0},     // held: no hover fade
         {1321, Away, 10, 0, 0, DT, -1, 0, Off, FadeOut, 0, 0, 0},  // releaseState
     }},
    {"HiddenIsClickedOnlyWhileToggling",
     [] {
       Button t = SceneTemplate("ButtonStart");
       t.state = Hidden;
       t.releaseState = Hidden;
       AddInstances(t, 2);
       At(1).x = 140;
       At(1).groupId = 6;
       At(1).autoToggle = 1;
     },
     {
         {1100, 75, 10, Click, 0, 0, -1, 0, Hidden, FadeIn, 0, 0, 0},  // not clicked: hovered
         {1110, 145, 10, Click, 0, 0, 6, 1, Hidden, FadeOut, 0, 1, 0},  // toggling: clicked
         {1120, Away, 10, 0, ScanSpace, 0, -1, 0, Hidden, FadeIn, 0, 0, 0},
         {1130, Away, 10, 0, 0, 0, 1, 0, On, FadeIn, 0, 1, 0},  // the hotkey always acts
         {1331, Away, 10, 0, 0, 0, -1, 0, Hidden, FadeIn, 0, 0, 0},  // back to releaseState
     }},
    {"BlinkThroughReleaseStateTogglesByItself",
     [] {
       Button t = SceneTemplate("ButtonStart");
       t.releaseState = Blink;
       AddInstances(t, 1);
     },
     {
         {2000, 75, 10, Click, 0, 0, 1, 0, Off, FadeOut, 0, 1, 0},
         {2201, Away, 10, 0, 0, 0, -1, 0, Blink, FadeOut, 1, 0, 0},
         {2202, Away, 10, 0, 0, 0, -1, 0, On, FadeIn, 1, 0, 0},  // long since the last toggle
         {2402, Away, 10, 0, 0, 0, -1, 0, On, FadeIn, 1, 0, 0},
         {2403, Away, 10, 0, 0, 0, -1, 0, Off, FadeOut, 1, 0, 0},
     }},
    {"HoldAcrossTheTickWrap",
     SceneSetup,
     {
         {4294967196u, 75, 10, Click, 0, 0, 1, Start, Off, FadeOut, 0, 1, 0},
         {4294967295u, Away, 10, 0, 0, 0, -1, Start, Off, FadeOut, 0, 1, 0},
         {100, Away, 10, 0, 0, 0, -1, Start, Off, FadeOut, 0, 1, 0},  // 200 ms
         {101, Away, 10, 0, 0, 0, -1, Start, On, FadeIn, 0, 0, 0},
     }},
    {"PointerRoundsHalvesToEven",
     [] {
       Button t = SceneTemplate("ButtonStop");
       AddInstances(t, 2);
       At(0).x = 0;
       At(0).width = 71;   // columns 0..70
       At(0).height = 69;  // rows 0..68
       At(0).groupId = 10;
       At(1).x = 71;
       At(1).groupId = 11;
     },
     {
         {1100, 70.5f, 10, Click, 0, 0, 10, 0, On, FadeIn, 0, 1, 0},
         {1110, 70.6f, 10, Click, 0, 0, 11, 1, On, FadeIn, 0, 1, 0},
         {1120, -0.5f, 10, Click, 0, 0, 10, 0, Off, FadeOut, 0, 1, 0},
         {1130, 10, 68.6f, Click, 0, 0, -1, 0, Off, FadeOut, 0, 1, 0},  // row 69 is outside
         {1140, 10, 68.5f, Click, 0, 0, 10, 0, On, FadeIn, 0, 1, 0},
     }},
};

class StateMachine : public HeadlessButtons, public ::testing::WithParamInterface<Scenario> {};

TEST_P(StateMachine, FramesGiveTheExpectedFields) {
  const Scenario& scenario = GetParam();
  scenario.setup();
  int row = 0;
  for (const Frame& f : scenario.frames) {
    SCOPED_TRACE(testing::Message() << "frame row " << row++ << " at tick " << f.tick);
    HeadlessSetTick(f.tick);
    PollKeys(f.keyDown);
    const std::vector<Button> before = Snapshot();

    EXPECT_EQ(HandleButtonInput(TheButtonList(), f.event, f.delta, f.px, f.py), f.result);

    const Button& b = At(f.watch);
    EXPECT_EQ(b.state, f.state);
    EXPECT_EQ(b.fadeDirection, f.fadeDirection);
    EXPECT_EQ(b.autoToggle, f.autoToggle);
    EXPECT_EQ(b.pressed, f.pressed);
    EXPECT_EQ(b.fadeLevel, f.fadeLevel);
    if (b.pressed != 0 && f.result != -1) {
      EXPECT_EQ(b.pressTime, static_cast<std::int32_t>(f.tick));
    }
    if (f.untouchedFrom >= 0) {
      const std::vector<Button> after = Snapshot();
      for (std::size_t i = static_cast<std::size_t>(f.untouchedFrom); i < after.size(); ++i) {
        EXPECT_EQ(after[i], before[i]) << "button " << i;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Buttons, StateMachine, ::testing::ValuesIn(Scenarios),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------

using ButtonInput = HeadlessButtons;

TEST_F(ButtonInput, FadesStopShortOfTheirBoundsWithoutClamping) {
  struct Row {
    const char* what;
    int direction;
    float start, delta, speed, ceiling;
    int frames;
    float expected;
  };
  const float belowCeiling = 254.99998474121094f;  // the float just below 255
  const Row rows[] = {
      {"fade-in by 30 stops at 240", FadeIn, 0, DT, 1920, 255, 8, 240},
      {"and stays there", FadeIn, 0, DT, 1920, 255, 12, 240},
      {"fade-out by 30 from 100 stops at 10", FadeOut, 100, DT, 1920, 255, 3, 10},
      {"and stays there", FadeOut, 100, DT, 1920, 255, 6, 10},
      {"a step of the whole ceiling does nothing", FadeIn, 0, 0.17f, 1500, 255, 1, 0},
      {"frame delta 0 keeps a fade-in", FadeIn, 42, 0, 1500, 255, 3, 42},
      {"frame delta 0 keeps a fade-out", FadeOut, 42, 0, 1500, 255, 3, 42},
      {"another direction does not fade", 7, 42, DT, 1500, 255, 3, 42},
      {"the ceiling is thirdAlpha", FadeIn, 90, DT, 640, 100, 2, 90},
      // In double the candidate stays below 255 and is stored, rounding to 255
      // itself; a float sum would round up first and be refused.
      {"the bound is tested in double", FadeIn, belowCeiling, 1e-5f, 1, 255, 1, 255},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ResetButtonContainers();
    Button t{};
    t.fadeSpeed = row.speed;
    t.thirdAlpha = row.ceiling;
    t.fadeDirection = static_cast<FadeDirection>(row.direction);
    t.state = On;
    AddButton(TheButtonList(), t);
    At(0).fadeLevel = row.start;
    for (int i = 0; i < row.frames; ++i) {
      HandleButtonInput(TheButtonList(), 0, row.delta, Away, Away);
    }
    EXPECT_EQ(At(0).fadeLevel, row.expected);
  }
}

TEST_F(ButtonInput, ToggleIntervalHoldsAtAnyUptime) {
  // Creation ticks where a float tick loses milliseconds (from 2^24), where
  // the signed reading turns negative (2^31) and where the counter wraps.
  const std::uint32_t bases[] = {1000u,          (1u << 24) - 100,  (1u << 24) + 1,
                                 (1u << 24) + 3, (1u << 30) + 77,   (1u << 31) - 100,
                                 (1u << 31) + 1, 0xFFFFFFFFu - 100, 0xFFFFFFFFu};
  struct Step {
    std::uint32_t after;  // ms after creation
    int state;
  };
  const Step steps[] = {{200, Locked}, {201, On}, {401, On}, {402, Off}, {603, On}};
  for (std::uint32_t base : bases) {
    SCOPED_TRACE(testing::Message() << "created at " << base);
    ResetButtonContainers();
    DefineButtonTemplates();
    HeadlessSetTick(base);
    AddButton(TheButtonList(), FindButtonTemplate(TheButtonTemplates(), "Button1zu1links"));
    At(0).autoToggle = 1;
    for (const Step& step : steps) {
      HeadlessSetTick(base + step.after);
      HandleButtonInput(TheButtonList(), 0, 0.0f, Away, Away);
      EXPECT_EQ(At(0).state, step.state) << step.after << " ms after creation";
    }
    EXPECT_EQ(At(0).lastToggleTime, base + 603);
  }
}

TEST_F(ButtonInput, ToggleComesAtOnceAfterARestOfAnyLength) {
  // The pointer resting on a blinking button pauses it; once the pointer
  // leaves, the next toggle is due at once however long the rest was: past
  // 2^31 ms (24.9 days) too, up to the counter's whole period.
  const std::uint32_t bases[] = {Created, 0xFFFFFF00u};
  const std::uint32_t rests[] = {201,        60000, (1u << 31) - 1, (1u << 31), (1u << 31) + 500,
                                 0xFFFFFFFFu};
  for (std::uint32_t base : bases) {
    for (std::uint32_t rest : rests) {
      SCOPED_TRACE(testing::Message() << "created at " << base << ", rest of " << rest << " ms");
      ResetButtonContainers();
      DefineButtonTemplates();
      HeadlessSetTick(base);
      AddButton(TheButtonList(), FindButtonTemplate(TheButtonTemplates(), "Button1zu1links"));
      At(0).autoToggle = 1;
      HeadlessSetTick(base + rest);
      HandleButtonInput(TheButtonList(), 0, 0.0f, 35.0f, 35.0f);  // over it: paused
      EXPECT_EQ(At(0).state, Locked);
      HandleButtonInput(TheButtonList(), 0, 0.0f, Away, Away);
      EXPECT_EQ(At(0).state, On);
      EXPECT_EQ(At(0).lastToggleTime, base + rest);
    }
  }
}

TEST_F(ButtonInput, HoldUntilNowPlus400EndsAfterMoreThan600MsAcrossTheWrap) {
  AddSceneButtons(Created);
  const std::uint32_t now = 0xFFFFFFFFu - 300;
  HeadlessSetTick(now);
  SetButtonsState(1, Off);
  HoldButtons(1, static_cast<std::int32_t>(now + 400));
  const struct {
    std::uint32_t after;
    int pressed, state;
  } steps[] = {{1, 1, Off}, {400, 1, Off}, {600, 1, Off}, {601, 0, On}};
  for (const auto& step : steps) {
    HeadlessSetTick(now + step.after);
    HandleButtonInput(TheButtonList(), 0, 0.0f, Away, Away);
    EXPECT_EQ(At(Start).pressed, step.pressed) << step.after;
    EXPECT_EQ(At(Start).state, step.state) << step.after;
  }
}

TEST_F(ButtonInput, HoldReleaseStopsAutomaticToggling) {
  AddSceneButtons(Created);
  HeadlessSetTick(5000);
  HoldButtons(4, 5000);
  HeadlessSetTick(5201);
  HandleButtonInput(TheButtonList(), 0, 0.0f, Away, Away);
  for (int index : {Links, Rechts}) {
    EXPECT_EQ(At(index).pressed, 0);
    EXPECT_EQ(At(index).autoToggle, 0);
    EXPECT_EQ(At(index).state, Off);
  }
  HeadlessSetTick(5600);
  HandleButtonInput(TheButtonList(), 0, 0.0f, Away, Away);
  EXPECT_EQ(At(Links).state, Off);
}

TEST_F(ButtonInput, PointInRectIsHalfOpen) {
  struct Row {
    int px, py, rx, ry, rw, rh, expected;
  };
  const Row rows[] = {
      {70, 10, 70, 0, 70, 70, 1},  {70, 10, 0, 0, 70, 70, 0},   {69, 69, 0, 0, 70, 70, 1},
      {0, 70, 0, 0, 70, 70, 0},    {-1, 10, 0, 0, 70, 70, 0},   {10, -1, 0, 0, 70, 70, 0},
      {0, 0, 0, 0, 0, 70, 0},      {-5, -5, -10, -10, 6, 6, 1}, {-4, -5, -10, -10, 6, 6, 0},
      {5, 5, 10, 10, -20, -20, 0},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(PointInRect(r.px, r.py, r.rx, r.ry, r.rw, r.rh), r.expected)
        << r.px << "," << r.py << " in " << r.rx << "," << r.ry << " " << r.rw << "x" << r.rh;
  }
}

TEST_F(ButtonInput, EmptyListAndOtherListsLeaveTheProgramListAlone) {
  ButtonList empty;
  EXPECT_EQ(HandleButtonInput(empty, Click, DT, 75, 10), -1);

  // The step works on the list it is given, not on the program's.
  ButtonList own;
  DefineButtonTemplates();
  AddButton(own, FindButtonTemplate(TheButtonTemplates(), "ButtonStart"));
  EXPECT_EQ(HandleButtonInput(own, Click, DT, 75, 10), 1);
  EXPECT_EQ(own.items.front().state, Off);
  EXPECT_EQ(CursorCount(TheButtonList()), 0);
}

// ---------------------------------------------------------------------------
// Group commands

TEST_F(ButtonInput, SetButtonsStateChangesTheMatchingGroup) {
  struct Row {
    int group, state;
    int expectedDirection;  // 0: the command changes nothing
  };
  const Row rows[] = {
      {3, On, FadeIn},      {4, Hidden, FadeOut}, {GroupAll, Off, FadeOut}, {1, 9, FadeOut},
      {2, Locked, FadeOut}, {2, Blink, 0},        {GroupAll, Blink, 0},     {7, On, FadeIn},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "group " << row.group << " state " << row.state);
    ResetButtonContainers();
    AddSceneButtons(Created);
    At(Start).pressed = 1;
    At(Start).pressTime = 1234;
    std::vector<Button> expected = Snapshot();
    if (row.expectedDirection != 0) {
      for (Button& b : expected) {
        if (row.group != GroupAll && b.groupId != row.group) continue;
        b.state = static_cast<ButtonState>(row.state);
        b.autoToggle = 0;
        b.fadeDirection = static_cast<FadeDirection>(row.expectedDirection);
      }
    }
    EXPECT_EQ(SetButtonsState(row.group, row.state), 0);
    EXPECT_EQ(Snapshot(), expected);  // holds keep running
  }
}

TEST_F(ButtonInput, HoldAndAutoToggleCommandsChangeTheMatchingGroup) {
  AddSceneButtons(Created);
  HeadlessSetTick(5000);

  std::vector<Button> expected = Snapshot();
  expected[Start].pressed = 1;
  expected[Start].pressTime = 4000;
  HoldButtons(1, 4000);
  EXPECT_EQ(Snapshot(), expected);

  // NoValue ends every hold at once, timed from now, and takes no releaseState.
  At(Stop).pressed = 1;
  At(Stop).state = On;
  expected = Snapshot();
  for (Button& b : expected) {
    b.pressed = 0;
    b.pressTime = 5000;
  }
  HoldButtons(GroupAll, NoValue);
  EXPECT_EQ(Snapshot(), expected);
  HandleButtonInput(TheButtonList(), 0, 0.0f, Away, Away);
  EXPECT_EQ(At(Stop).state, On);

  expected = Snapshot();
  expected[Level].autoToggle = 1;
  SetButtonsAutoToggle(2, 1);
  EXPECT_EQ(Snapshot(), expected);
  for (Button& b : expected) b.autoToggle = 0;
  SetButtonsAutoToggle(GroupAll, 0);
  EXPECT_EQ(Snapshot(), expected);
  SetButtonsAutoToggle(9, 1);
  EXPECT_EQ(Snapshot(), expected);
}

}  // namespace
