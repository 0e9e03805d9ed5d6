// Templates and instances: the five templates as the scene adds them, the
// find-or-create lookup, and the starting values AddButton derives.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/buttons/fixture.h"

namespace {

using Templates = HeadlessButtons;

constexpr std::uint32_t CreatedAt = 123456;

// The scene's five instances right after start-up, whole, in list order:
// autoToggle as SetButtonsAutoToggle(4, 1) leaves it, lastToggleTime the
// tick they were made at, and fadeLevel, pressed, pressTime, reservedFloat
// and baseAlpha the 0 of a fresh record.
constexpr Button Instance(std::int32_t x, std::int32_t hotkey, ButtonState state,
                          ButtonState releaseState, std::int32_t autoToggle, std::int32_t groupId,
                          FadeDirection fadeDirection, ButtonRect baseClip, ButtonRect overlayClip,
                          float overlayAlpha) {
  return Button{.x = x,
                .y = 0,
                .fadeSpeed = 1500.0f,
                .fadeLevel = 0.0f,
                .hotkey = hotkey,
                .state = state,
                .releaseState = releaseState,
                .pressed = 0,
                .pressTime = 0,
                .autoToggle = autoToggle,
                .groupId = groupId,
                .height = 70,
                .width = 70,
                .hoverFade = 1,
                .fadeDirection = fadeDirection,
                .reservedFloat = 0.0f,
                .objectId = 0,
                .baseClip = baseClip,
                .baseAlpha = 0.0f,
                .baseColor = NoValue,
                .overlayClip = overlayClip,
                .overlayAlpha = overlayAlpha,
                .overlayColor = NoValue,
                .thirdClip = overlayClip,
                .thirdAlpha = 255.0f,
                .thirdColor = NoValue,
                .lastToggleTime = CreatedAt,
                .soundId = NoValue};
}

struct Expected {
  const char* name;
  Button instance;
  FadeDirection templateDirection;  // 0 where AddButton derives it
};

// clang-format off
const Expected SceneButtons[] = {
  //                          x    hotkey  state   release auto group direction  base           overlay          overlayAlpha
  {"Button1zu1links",  Instance(0,   42,     Locked, Off,    1,   4,    FadeOut,   Cell(0, 0),    Cell(0, 70),     255.0f), FadeDirection{}},
  {"ButtonStart",      Instance(70,  57,     On,     On,     0,   1,    FadeIn,    Cell(70, 0),   Cell(70, 70),    255.0f), FadeDirection{}},
  {"ButtonStop",       Instance(210, 28,     Off,    Off,    0,   3,    FadeOut,   Cell(210, 0),  Cell(210, 210),  255.0f), FadeOut},
  {"ButtonLevel",      Instance(140, 15,     On,     On,     0,   2,    FadeIn,    Cell(140, 0),  Cell(140, 210),  255.0f), FadeIn},
  {"Button1zu1rechts", Instance(280, 54,     Locked, Off,    1,   4,    FadeOut,   Cell(0, 0),    Cell(0, 70),     0.0f),   FadeOut},
};
// clang-format on

TEST_F(Templates, SceneInstancesAndTheirTemplatesAreTheseRecords) {
  AddSceneButtons(CreatedAt);
  ASSERT_EQ(CursorCount(TheButtonList()), 5);
  int index = 0;
  for (const Expected& e : SceneButtons) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(At(index++), e.instance);
    // The template keeps what AddButton does not copy, never toggles by
    // itself, and holds the direction the table gives it.
    Button expectedTemplate = e.instance;
    expectedTemplate.reservedFloat = 600.0f;
    expectedTemplate.lastToggleTime = 0;
    expectedTemplate.autoToggle = 0;
    expectedTemplate.fadeDirection = e.templateDirection;
    EXPECT_EQ(FindButtonTemplate(TheButtonTemplates(), e.name), expectedTemplate);
  }
}

TEST_F(Templates, LookupComparesNamesExactlyAndCreatesZeroedRecords) {
  DefineButtonTemplates();
  Button& start = FindButtonTemplate(TheButtonTemplates(), "ButtonStart");
  Button& other = FindButtonTemplate(TheButtonTemplates(), "buttonstart");
  EXPECT_NE(&start, &other);
  EXPECT_EQ(start.hotkey, ScanSpace);
  EXPECT_EQ(other, Button{});
  EXPECT_EQ(&FindButtonTemplate(TheButtonTemplates(), "buttonstart"), &other);

  HeadlessSetTick(777);
  AddButton(TheButtonList(), other);
  Button expected{};
  expected.fadeDirection = FadeOut;  // hoverFade 0
  expected.lastToggleTime = 777;
  EXPECT_EQ(At(0), expected);  // colours and sound 0 too, not NoValue
}

// A created template is what a misspelt name gives as well as a template of
// one's own: it is still made, and the reason names the name and, while the
// five are missing, the call that makes them.
TEST_F(Templates, ACreatedTemplateLeavesItsReason) {
  Button& early = FindButtonTemplate(TheButtonTemplates(), TemplateStart);
  EXPECT_EQ(early, Button{}) << "still made, every field 0";
  const std::string beforeDefining = ButtonsError();
  EXPECT_NE(beforeDefining.find("\"ButtonStart\""), std::string::npos) << beforeDefining;
  EXPECT_NE(beforeDefining.find("DefineButtonTemplates"), std::string::npos) << beforeDefining;
  // A program that forgot the call looks up the five in a row: the earlier
  // lookups' zero records are no definition, and the last reason still says so.
  FindButtonTemplate(TheButtonTemplates(), TemplateStop);
  const std::string afterSecond = ButtonsError();
  EXPECT_NE(afterSecond.find("\"ButtonStop\""), std::string::npos) << afterSecond;
  EXPECT_NE(afterSecond.find("DefineButtonTemplates"), std::string::npos) << afterSecond;

  DefineButtonTemplates();
  EXPECT_STREQ(ButtonsError(), "");
  EXPECT_EQ(FindButtonTemplate(TheButtonTemplates(), TemplateStart).hotkey, ScanSpace);
  EXPECT_STREQ(ButtonsError(), "") << "a template found leaves no reason";

  EXPECT_EQ(FindButtonTemplate(TheButtonTemplates(), "ButtonStrat"), Button{});
  const std::string misspelt = ButtonsError();
  EXPECT_NE(misspelt.find("\"ButtonStrat\""), std::string::npos) << misspelt;
  EXPECT_EQ(misspelt.find("DefineButtonTemplates"), std::string::npos)
      << "the five are defined: " << misspelt;

  ResetButtonContainers();
  EXPECT_STREQ(ButtonsError(), "");
}

// The constants are the names the templates are defined under.
TEST_F(Templates, NamedConstantsNameTheFiveTemplates) {
  DefineButtonTemplates();
  const char* names[] = {TemplateLeftOneToOne, TemplateStart, TemplateLevel, TemplateStop,
                         TemplateRightOneToOne};
  const int groups[] = {4, 1, 2, 3, 4};
  for (int i = 0; i < 5; ++i) {
    const Button& b = FindButtonTemplate(TheButtonTemplates(), names[i]);
    EXPECT_EQ(b.x, 70 * i) << names[i];
    EXPECT_EQ(b.groupId, groups[i]) << names[i];
  }
  EXPECT_STREQ(ButtonsError(), "") << "none of them was created";
}

std::string NumberedName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "t%d", i);
  return name;
}

TEST_F(Templates, MapHoldsFarMoreTemplatesThanBuckets) {
  std::vector<Button*> records;
  for (int i = 0; i < 3000; ++i) {
    Button& b = FindButtonTemplate(TheButtonTemplates(), NumberedName(i));
    b.x = i;
    records.push_back(&b);
  }
  for (int i = 0; i < 3000; ++i) {
    Button& b = FindButtonTemplate(TheButtonTemplates(), NumberedName(i));
    ASSERT_EQ(&b, records[i]) << i;
    ASSERT_EQ(b.x, i);
  }
}

TEST_F(Templates, DefiningWritesOnlyTheTableCells) {
  // A field outside the table and a cell marked not set keep what they held.
  Button& start = FindButtonTemplate(TheButtonTemplates(), "ButtonStart");
  start.pressed = 9;
  start.fadeDirection = static_cast<FadeDirection>(7);
  start.baseAlpha = 3.0f;
  DefineButtonTemplates();
  EXPECT_EQ(start.pressed, 9);
  EXPECT_EQ(start.fadeDirection, 7);
  EXPECT_EQ(start.baseAlpha, 3.0f);
  EXPECT_EQ(start.x, 70);
  EXPECT_EQ(FindButtonTemplate(TheButtonTemplates(), "Button1zu1rechts").overlayAlpha, 0.0f);
}

TEST_F(Templates, AddButtonDerivesTheFadeDirection) {
  struct Row {
    int state, fadeDirection, hoverFade;
    int expected;
  };
  const Row rows[] = {
      {On, 0, 0, FadeOut},           // derived from hoverFade
      {On, 0, 1, FadeIn},            //
      {Off, FadeOut, 1, FadeOut},    // given: kept
      {On, 7, 0, 7},                 // any given value is kept
      {Hidden, FadeIn, 1, FadeOut},  // Hidden and Locked always fade out
      {Locked, FadeIn, 1, FadeOut},  //
      {Locked, 0, 1, FadeOut},       //
      {Blink, FadeIn, 1, FadeIn},    // Blink is not among them
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "state " << row.state << " direction " << row.fadeDirection
                                    << " hoverFade " << row.hoverFade);
    Button t{};
    t.state = static_cast<ButtonState>(row.state);
    t.fadeDirection = static_cast<FadeDirection>(row.fadeDirection);
    t.hoverFade = row.hoverFade;
    AddButton(TheButtonList(), t);
    EXPECT_EQ(TheButtonList().cursor->fadeDirection, row.expected);
    EXPECT_EQ(t.fadeDirection, row.fadeDirection);  // template untouched
  }
}

TEST_F(Templates, InstancesAreIndependentAndInsertedAfterTheCursor) {
  DefineButtonTemplates();
  const Button& stop = FindButtonTemplate(TheButtonTemplates(), "ButtonStop");
  const Button stopBefore = stop;
  ButtonList& list = TheButtonList();
  AddButton(list, stop);
  AddButton(list, stop);
  At(0).state = On;
  At(0).fadeLevel = 50.0f;
  EXPECT_EQ(At(1).state, Off);
  EXPECT_EQ(At(1).fadeLevel, 0.0f);
  EXPECT_EQ(stop, stopBefore);

  // With the cursor on the first element the next instance goes second; with
  // it on none, at the front.
  CursorSelect(list, 0);
  AddButton(list, FindButtonTemplate(TheButtonTemplates(), "ButtonLevel"));
  CursorSelect(list, 99);
  AddButton(list, FindButtonTemplate(TheButtonTemplates(), "ButtonStart"));
  std::vector<int> groups;
  for (const Button& b : list.items) groups.push_back(b.groupId);
  EXPECT_EQ(groups, (std::vector<int>{1, 3, 2, 3}));
  EXPECT_EQ(list.cursor, list.items.begin());
}

}  // namespace
