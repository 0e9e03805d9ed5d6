// Buttons: the record, the five named templates and their instances, the
// per-frame input step with its state machine and group commands, and the
// per-frame drawing.
//
// The list's cursor (platform/cursor_list.h) is shared by every call below.
// AddButton inserts after it and leaves it on the new button. Every walk
// (HandleButtonInput, the group commands, DrawButtons) starts it at the first
// button and leaves it on no button, except that an activation leaves it on
// the activated button. So an AddButton after a walk without an activation
// inserts at the front of the list: the program adds all its buttons at
// start-up, one after another on an empty list, before any walk.
#pragma once

#include <cstdint>
#include <string>

#include "platform/cursor_list.h"
#include "sprites/sprites.h"

enum ButtonState : std::int32_t {
  On = 1,
  Off = 2,
  Blink = 3,
  Hidden = 4,
  Locked = 5,
};

enum FadeDirection : std::int32_t {
  FadeIn = 1,
  FadeOut = 2,
};

inline constexpr int GroupAll = -1;
inline constexpr int NoActivation = -1;

struct ButtonRect {
  float x, y, w, h;
  bool operator==(const ButtonRect&) const = default;
};

// Every field is 32 bits wide; colours are in RGB form (platform.h, Colours)
// or NoValue.
struct Button {
  std::int32_t x, y;
  float fadeSpeed;
  float fadeLevel;
  std::int32_t hotkey;
  ButtonState state;
  ButtonState releaseState;
  std::int32_t pressed;
  Tick pressTime;  // start of the hold; may lie in the future (HoldButtons)
  std::int32_t autoToggle;
  std::int32_t groupId;
  std::int32_t height, width;
  std::int32_t hoverFade;
  FadeDirection fadeDirection;  // 0 in a template: AddButton derives it
  float reservedFloat;
  std::int32_t objectId;
  ButtonRect baseClip;
  float baseAlpha;
  std::int32_t baseColor;
  ButtonRect overlayClip;
  float overlayAlpha;
  std::int32_t overlayColor;
  ButtonRect thirdClip;
  float thirdAlpha;
  std::int32_t thirdColor;
  Tick lastToggleTime;  // tick of the last automatic toggle; always in the past
  std::int32_t soundId;
  bool operator==(const Button&) const = default;  // every field alike
};
static_assert(sizeof(Button) == 37 * 4, "the record keeps its 32-bit fields");

using ButtonList = CursorList<Button>;

// ---------------------------------------------------------------------------
// Templates and instances
// ---------------------------------------------------------------------------

// Name-keyed map of templates, 512 hash buckets (they do not limit its size).
struct ButtonTemplates;

// The names of the five templates DefineButtonTemplates makes, left to
// right on the screen (x 0, 70, 140, 210, 280, y 0, 70 x 70 each). Their
// groupIds, the results HandleButtonInput gives on their activation, are
// 4, 1, 2, 3 and 4.
inline constexpr const char* TemplateLeftOneToOne = "Button1zu1links";    // "1 : 1", Left Shift
inline constexpr const char* TemplateStart = "ButtonStart";               // Start, Space
inline constexpr const char* TemplateLevel = "ButtonLevel";               // Level, Tab
inline constexpr const char* TemplateStop = "ButtonStop";                 // Stop, Return
inline constexpr const char* TemplateRightOneToOne = "Button1zu1rechts";  // "1 : 1", Right Shift

ButtonTemplates& TheButtonTemplates();  // the program's map
ButtonList& TheButtonList();            // the program's list of instances
void ResetButtonContainers();           // releases and recreates both, empty
// The two containers are the layer's one state record; this is its one reset.

Button& FindButtonTemplate(ButtonTemplates& templates, const std::string& name);
// The template of that name (compared exactly, case matters), created with
// every field 0 when absent: the way to define a template of one's own, and
// what a misspelt name gives (a button of size 0 that never shows or takes
// input), so a creation leaves ButtonsError() naming the name and, while no
// record of the five names in the map has a field set (the zero records of
// earlier missed lookups do not count), DefineButtonTemplates as the missing
// call. The
// record keeps its address while the map lives. Running out of memory here
// ends the process (std::bad_alloc): it can only happen at start-up.

int DefineButtonTemplates();  // fills TheButtonTemplates() with the five templates; 0
// Leaves ButtonsError() empty.

const char* ButtonsError();
// What the last FindButtonTemplate that created a record found missing, ""
// when none did since the last DefineButtonTemplates or reset.
int AddButton(ButtonList& list, const Button& buttonTemplate);
// New instance after the cursor (at the front when it is on none, as after
// any walk that activated nothing), cursor on it, copied from the template
// with its starting values: fadeLevel, pressed, pressTime, reservedFloat,
// baseAlpha 0; lastToggleTime = TickCount; a direction of 0 derived from
// hoverFade; Locked and Hidden fade out. Returns 0, also when no record could
// be added (the list is then unchanged).

// ---------------------------------------------------------------------------
// Input and group commands
// ---------------------------------------------------------------------------

int PointInRect(int px, int py, int rx, int ry, int rw, int rh);  // 1 inside the half-open rect
int HandleButtonInput(ButtonList& list, int event, float frameDelta, float pointerX,
                      float pointerY);
// One frame's steps A to F for each button of `list` in order (transition
// table in input.cpp); groupId of the button activated, or -1. The cursor is
// left on the activated button, or on none. The pointer is rounded halves to
// even; tick differences are taken modulo 2^32 (Tick). Allocates nothing.

// Group commands: on TheButtonList(), every button whose groupId is `group`,
// or every button for GroupAll. Each walks the whole list and leaves the
// cursor on no button.
int HoldButtons(int group, std::int32_t time);
// pressed = 1, pressTime = time; time NoValue ends holds at once (pressed 0,
// pressTime now) without taking releaseState. 0
int SetButtonsAutoToggle(int group, int value);  // autoToggle = value; 0
int SetButtonsState(int group, int state);
// state, autoToggle 0, FadeIn for On and FadeOut otherwise; Blink is refused
// and changes nothing. Holds keep running. 0

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

int DrawButtons(ButtonList& list);
// Base pass at alpha 255 and overlay pass at RoundHalfEven(fadeLevel) of each
// button that is not Hidden, from its objectId's layer 0. Each pass: clip,
// draw, size, whole-sprite clip, colour, so a pass's size and colour reach the
// object's next draw. Writes no button field; allocates nothing. 0
// What it leaves for the next draw of each object it drew: layer 0 clipped
// to the whole sprite; the object sized as the last button drawn from it;
// layer 0's colour the last one a pass applied (never reset to white); the
// layer cursor on layer 0, which each pass's last call selects. The first
// button's base pass in the next frame starts from there. The list's cursor
// is left on no button.
