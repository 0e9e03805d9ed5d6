// The button containers, the five templates and the making of instances.
#include <array>
#include <cstdio>
#include <forward_list>
#include <new>
#include <optional>
#include <string>
#include <variant>

#include "buttons/buttons.h"

// Buckets hold their entries in forward lists so that a template keeps its
// address for as long as the map lives: callers hold on to the Button& a
// lookup returns.
struct ButtonTemplates {
  struct Entry {
    std::string name;
    Button button;
  };
  static constexpr std::size_t BucketCount = 512;
  std::array<std::forward_list<Entry>, BucketCount> buckets;
};

namespace {

// FNV-1a: cheap, and spreads names that differ only in case or in one digit.
std::size_t BucketOf(const std::string& name) {
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : name) {
    hash ^= c;
    hash *= 16777619u;
  }
  return hash % ButtonTemplates::BucketCount;
}

// One row of the template table: a field of Button and its value in each of
// the five templates; an empty cell leaves the 0 of a fresh record.
template <typename T>
struct TemplateRow {
  T Button::*field;
  std::array<std::optional<T>, 5> cells;
};
template <typename T>
TemplateRow(T Button::*, std::array<std::optional<T>, 5>) -> TemplateRow<T>;

using AnyTemplateRow =
    std::variant<TemplateRow<std::int32_t>, TemplateRow<float>, TemplateRow<ButtonRect>,
                 TemplateRow<ButtonState>, TemplateRow<FadeDirection>>;

constexpr auto NotSet = std::nullopt;
constexpr ButtonRect Cell(float x, float y) {
  return ButtonRect{x, y, 70.0f, 70.0f};
}

constexpr const char* TemplateNames[5] = {TemplateLeftOneToOne, TemplateStart, TemplateLevel,
                                          TemplateStop, TemplateRightOneToOne};

// clang-format off
const AnyTemplateRow TemplateTable[] = {
  //                                   Button1zu1links ButtonStart      ButtonLevel       ButtonStop        Button1zu1rechts
  TemplateRow{&Button::x,             {0,              70,              140,              210,              280}},             // left edge
  TemplateRow{&Button::y,             {0,              0,               0,                0,                0}},               // top edge
  TemplateRow{&Button::width,         {70,             70,              70,               70,               70}},              // hit and draw width
  TemplateRow{&Button::height,        {70,             70,              70,               70,               70}},              // hit and draw height
  TemplateRow{&Button::hotkey,        {ScanLeftShift,  ScanSpace,       ScanTab,          ScanReturn,       ScanRightShift}},  // 42, 57, 15, 28, 54
  TemplateRow{&Button::state,         {Locked,         On,              On,               Off,              Locked}},          // starting state
  TemplateRow{&Button::releaseState,  {Off,            On,              On,               Off,              Off}},             // state when a hold ends
  TemplateRow{&Button::groupId,       {4,              1,               2,                3,                4}},               // activation result
  TemplateRow{&Button::autoToggle,    {0,              0,               0,                0,                0}},               // the scene turns group 4 on
  TemplateRow{&Button::hoverFade,     {1,              1,               1,                1,                1}},               // hovering lights the overlay
  TemplateRow{&Button::fadeDirection, {NotSet,         NotSet,          FadeIn,           FadeOut,          FadeOut}},         // unset: AddButton derives it
  TemplateRow{&Button::fadeSpeed,     {1500.0f,        1500.0f,         1500.0f,          1500.0f,          1500.0f}},         // fadeLevel per second
  TemplateRow{&Button::reservedFloat, {600.0f,         600.0f,          600.0f,           600.0f,           600.0f}},          // carried, never read
  TemplateRow{&Button::objectId,      {0,              0,               0,                0,                0}},               // the button sheet
  TemplateRow{&Button::baseClip,      {Cell(0, 0),     Cell(70, 0),     Cell(140, 0),     Cell(210, 0),     Cell(0, 0)}},      // resting cell
  TemplateRow{&Button::baseColor,     {NoValue,        NoValue,         NoValue,          NoValue,          NoValue}},         // no tint
  TemplateRow{&Button::overlayClip,   {Cell(0, 70),    Cell(70, 70),    Cell(140, 210),   Cell(210, 210),   Cell(0, 70)}},     // lit cell
  TemplateRow{&Button::overlayAlpha,  {255.0f,         255.0f,          255.0f,           255.0f,           NotSet}},          // carried, never read
  TemplateRow{&Button::overlayColor,  {NoValue,        NoValue,         NoValue,          NoValue,          NoValue}},         // no tint
  TemplateRow{&Button::thirdClip,     {Cell(0, 70),    Cell(70, 70),    Cell(140, 210),   Cell(210, 210),   Cell(0, 70)}},     // carried, never read
  TemplateRow{&Button::thirdAlpha,    {255.0f,         255.0f,          255.0f,           255.0f,           255.0f}},          // ceiling of fadeLevel
  TemplateRow{&Button::thirdColor,    {NoValue,        NoValue,         NoValue,          NoValue,          NoValue}},         // carried, never read
  TemplateRow{&Button::soundId,       {NoValue,        NoValue,         NoValue,          NoValue,          NoValue}},         // no sound
};
// clang-format on

}  // namespace

namespace {

// The layer's program-wide state: both containers in one record, reset
// together by ResetButtonContainers. Built on first use and never moved: the
// list's cursor may point at the list's own end.
struct ButtonContainers {
  ButtonTemplates templates;
  ButtonList list;
  char error[256] = {};  // ButtonsError
};

ButtonContainers& Containers() {
  static ButtonContainers containers;
  return containers;
}

}  // namespace

ButtonTemplates& TheButtonTemplates() {
  return Containers().templates;
}

ButtonList& TheButtonList() {
  return Containers().list;
}

void ResetButtonContainers() {
  ButtonContainers& containers = Containers();
  for (auto& bucket : containers.templates.buckets) bucket.clear();
  containers.list.items.clear();
  containers.list.cursor = containers.list.items.end();
  containers.error[0] = '\0';
}

const char* ButtonsError() {
  return Containers().error;
}

namespace {

ButtonTemplates::Entry* FindEntry(ButtonTemplates& templates, const std::string& name) {
  for (auto& entry : templates.buckets[BucketOf(name)]) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

Button& CreateTemplate(ButtonTemplates& templates, const std::string& name) {
  auto& bucket = templates.buckets[BucketOf(name)];
  return bucket.emplace_front(ButtonTemplates::Entry{name, Button{}}).button;
}

// A created template is meant (a template of one's own) or a name that
// missed; only the caller knows which, so the creation is noted, not refused.
// `definedAny`: the map held one of the five with a field set before.
void NoteCreatedTemplate(const std::string& name, bool definedAny) {
  char* error = Containers().error;
  const std::size_t room = sizeof ButtonContainers::error;
  if (definedAny) {
    std::snprintf(error, room, "no template named \"%.64s\": made one with every field 0",
                  name.c_str());
  } else {
    std::snprintf(error, room,
                  "no template named \"%.64s\": made one with every field 0; the map holds "
                  "none of the five templates (DefineButtonTemplates makes them in "
                  "TheButtonTemplates(): was it called?)",
                  name.c_str());
  }
}

}  // namespace

Button& FindButtonTemplate(ButtonTemplates& templates, const std::string& name) {
  if (ButtonTemplates::Entry* entry = FindEntry(templates, name)) return entry->button;
  // One of the five made by an earlier missed lookup has every field 0 and
  // does not count: a program that forgot DefineButtonTemplates looks up all
  // five in a row, and the reason left by the last one must still name it.
  bool definedAny = false;
  for (const char* known : TemplateNames) {
    const ButtonTemplates::Entry* entry = FindEntry(templates, known);
    definedAny = definedAny || (entry != nullptr && entry->button != Button{});
  }
  NoteCreatedTemplate(name, definedAny);
  return CreateTemplate(templates, name);
}

int DefineButtonTemplates() {
  ButtonTemplates& templates = TheButtonTemplates();
  for (int column = 0; column < 5; ++column) {
    ButtonTemplates::Entry* entry = FindEntry(templates, TemplateNames[column]);
    Button& button = entry ? entry->button : CreateTemplate(templates, TemplateNames[column]);
    for (const AnyTemplateRow& row : TemplateTable) {
      std::visit(
          [&](const auto& r) {
            if (r.cells[column]) button.*r.field = *r.cells[column];
          },
          row);
    }
  }
  Containers().error[0] = '\0';
  return 0;
}

int AddButton(ButtonList& list, const Button& buttonTemplate) {
  Button* button = nullptr;
  try {
    button = &CursorInsert(list);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  *button = buttonTemplate;
  // Fields an instance does not take from its template.
  button->fadeLevel = 0.0f;
  button->pressed = 0;
  button->pressTime = 0;
  button->reservedFloat = 0.0f;
  button->baseAlpha = 0.0f;
  button->lastToggleTime = TickCount();
  if (buttonTemplate.fadeDirection == 0) {
    button->fadeDirection = button->hoverFade != 0 ? FadeIn : FadeOut;
  }
  if (buttonTemplate.state == Locked || buttonTemplate.state == Hidden) {
    button->fadeDirection = FadeOut;
  }
  return 0;
}
