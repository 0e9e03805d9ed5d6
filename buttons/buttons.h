// Buttons: the record, the five named templates and their instances, the
// per-frame input step with its state machine and group commands, and the
// per-frame drawing.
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

struct Button {
  std::int32_t x, y;
  float fadeSpeed;
  float fadeLevel;
  std::int32_t hotkey;
  std::int32_t state;
  std::int32_t releaseState;
  std::int32_t pressed;
  std::int32_t pressTime;
  std::int32_t autoToggle;
  std::int32_t groupId;
  std::int32_t height, width;
  std::int32_t hoverFade;
  std::int32_t fadeDirection;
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
  std::uint32_t lastToggleTime;  // integer tick, compared modulo 2^32
  std::int32_t soundId;
  bool operator==(const Button&) const = default;  // every field alike
};

using ButtonList = CursorList<Button>;

// ---------------------------------------------------------------------------
// Templates and instances
// ---------------------------------------------------------------------------

// Name-keyed map of templates, 512 hash buckets (they do not limit its size).
struct ButtonTemplates;

ButtonTemplates& TheButtonTemplates();  // the program's map
ButtonList& TheButtonList();            // the program's list of instances
void ResetButtonContainers();           // releases and recreates both, empty

Button& FindButtonTemplate(ButtonTemplates& templates, const std::string& name);
// The template of that name (compared exactly), created with every field 0
// when absent.

int DefineButtonTemplates();  // fills TheButtonTemplates() with the five templates; 0
int AddButton(ButtonList& list, const Button& buttonTemplate);
// New instance after the cursor, copied from the template with its starting
// values (lastToggleTime = TickCount, fade direction derived). Returns 0.

// ---------------------------------------------------------------------------
// Input and group commands
// ---------------------------------------------------------------------------

int PointInRect(int px, int py, int rx, int ry, int rw, int rh);  // 1 inside the half-open rect
int HandleButtonInput(ButtonList& list, int event, float frameDelta, float pointerX,
                      float pointerY);
// One frame's steps A to F for each button; groupId of the activated button,
// or -1.
int HoldButtons(int group, std::int32_t time);   // time NoValue ends holds at once; 0
int SetButtonsAutoToggle(int group, int value);  // 0
int SetButtonsState(int group, int state);       // Blink refused; 0

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

int DrawButtons(ButtonList& list);  // base and overlay pass of each visible button; 0
