// Templates and instances: the five templates as the scene adds them, the
// find-or-create lookup, and the starting values AddButton derives.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/buttons/fixture.h"

namespace {

using Templates = HeadlessButtons;

constexpr ButtonRect Cell(float x, float y) {
  return ButtonRect{x, y, 70.0f, 70.0f};
}

TEST_F(Templates, SceneInstancesStartWithTheirTemplateValues) {
  struct Row {
    const char* name;
    int x, hotkey, groupId, state, releaseState, fadeDirection, autoToggle;
    ButtonRect baseClip, overlayClip;
    float overlayAlpha;
  };
  // In list order; autoToggle as left by SetButtonsAutoToggle(4, 1).
  const Row rows[] = {
      {"Button1zu1links", 0, 42, 4, Locked, Off, FadeOut, 1, Cell(0, 0), Cell(0, 70), 255.0f},
      {"ButtonStart", 70, 57, 1, On, On, FadeIn, 0, Cell(70, 0), Cell(70, 70), 255.0f},
      {"ButtonStop", 210, 28, 3, Off, Off, FadeOut, 0, Cell(210, 0), Cell(210, 210), 255.0f},
      {"ButtonLevel", 140, 15, 2, On, On, FadeIn, 0, Cell(140, 0), Cell(140, 210), 255.0f},
      {"Button1zu1rechts", 280, 54, 4, Locked, Off, FadeOut, 1, Cell(0, 0), Cell(0, 70), 0.0f},
  };
  const std::uint32_t createdAt = 123456;
  AddSceneButtons(createdAt);

  ASSERT_EQ(CursorCount(TheButtonList()), 5);
  int index = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Button& b = At(index++);
    EXPECT_EQ(b.x, row.x);
    EXPECT_EQ(b.hotkey, row.hotkey);
    EXPECT_EQ(b.groupId, row.groupId);
    EXPECT_EQ(b.state, row.state);
    EXPECT_EQ(b.releaseState, row.releaseState);
    EXPECT_EQ(b.fadeDirection, row.fadeDirection);
    EXPECT_EQ(b.autoToggle, row.autoToggle);
    EXPECT_EQ(b.baseClip, row.baseClip);
    EXPECT_EQ(b.overlayClip, row.overlayClip);
    EXPECT_EQ(b.thirdClip, row.overlayClip);
    EXPECT_EQ(b.overlayAlpha, row.overlayAlpha);
    // Shared by all five.
    EXPECT_EQ(b.y, 0);
    EXPECT_EQ(b.width, 70);
    EXPECT_EQ(b.height, 70);
    EXPECT_EQ(b.hoverFade, 1);
    EXPECT_EQ(b.fadeSpeed, 1500.0f);
    EXPECT_EQ(b.thirdAlpha, 255.0f);
    EXPECT_EQ(b.objectId, 0);
    EXPECT_EQ(b.baseColor, NoValue);
    EXPECT_EQ(b.overlayColor, NoValue);
    EXPECT_EQ(b.thirdColor, NoValue);
    EXPECT_EQ(b.soundId, NoValue);
    // Not taken from the template.
    EXPECT_EQ(b.fadeLevel, 0.0f);
    EXPECT_EQ(b.pressed, 0);
    EXPECT_EQ(b.pressTime, 0);
    EXPECT_EQ(b.reservedFloat, 0.0f);
    EXPECT_EQ(b.baseAlpha, 0.0f);
    EXPECT_EQ(b.lastToggleTime, createdAt);
    // The template keeps what AddButton did not copy.
    const Button& t = FindButtonTemplate(TheButtonTemplates(), row.name);
    EXPECT_EQ(t.reservedFloat, 600.0f);
    EXPECT_EQ(t.lastToggleTime, 0u);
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
