// Reading the scene's screen: boxes of a picture, and each button's block
// fitted against the button sheet the program carries, which gives the fade
// level the screen shows. Shared by the end-to-end and the fault tests.
#pragma once

#include <ostream>
#include <string>

#include "tests/e2e/harness.h"

struct Box {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // columns x0..x1-1, rows y0..y1-1
};
bool operator==(const Box& a, const Box& b);
void PrintTo(const Box& box, std::ostream* os);  // for gtest messages

// Smallest box holding every pixel of `area` that is not black; empty (all 0)
// when there is none.
Box NonBlackBox(const Image& image, const Box& area);
// Largest channel difference of two pictures over `area`, left out `except`.
int MaxDifference(const Image& a, const Image& b, const Box& area, const Box& except = {});

// The scene's five buttons in list order. The 70 x 70 block of each, along
// the top of the screen, shows its resting cell over black with its lit cell
// on top at the button's fade level.
enum SceneButton { Links, Start, Level, Stop, Rechts, SceneButtonCount };
inline constexpr Box ButtonRow{0, 0, 350, 70};
Box ButtonBlock(int button);

// Where each button's cells lie on the sheet and its block on the screen.
inline constexpr int Cell = 70;
struct ButtonCells {
  const char* name;
  int screenX;
  int baseX, baseY;
  int overlayX, overlayY;  // may lie below the sheet: rows wrap
};
inline constexpr ButtonCells SceneCells[SceneButtonCount] = {
    {"Button1zu1links", 0, 0, 0, 0, 70},     //
    {"ButtonStart", 70, 70, 0, 70, 70},      //
    {"ButtonLevel", 140, 140, 0, 140, 210},  //
    {"ButtonStop", 210, 210, 0, 210, 210},   //
    {"Button1zu1rechts", 280, 0, 0, 0, 70},  //
};

struct ButtonFit {
  int level = -1;       // the fade level (0..255) that explains the block best
  int maxError = 1000;  // worst channel difference from the block at that level
};
// Judged against the button sheet the program carries, decoded apart from
// the program's own decoder. A block that is not the button's (a cover left
// on it, an unpainted area) shows as a large maxError.
// Only the block's pixels inside `within` (screen coordinates) count, when
// it is given: leave out what the pointer covers.
ButtonFit FitButton(const Image& shot, int button, const Box& within = {});
// What the GPU's rounding of modulate and blend leaves in maxError, and in
// the fitted level of a block drawn at one level.
inline constexpr int FitChannelError = 3;
inline constexpr int FitLevelError = 2;

// A fade moves 1500 levels a second, about 25 a frame at 60 Hz, and stops at
// the last step short of its bound. Settled, it lies within the shortest
// step so far of the bound: a later frame shorter than all before creeps it
// closer, and some frame is no longer than the period. A step of 17 ms (the
// tick's whole milliseconds) is 25.5 levels; one more for the fit's rounding.
inline constexpr double FadeLevelsPerMs = 1.5;
inline constexpr int SettledLit = 255 - 27;  // a settled lit fade: 229-254
inline constexpr int SettledDark = 27;       // ... a settled dark one: 1-26

// What the blocks of Start, Level and Stop in `shot` show that no rule of
// the program explains without an act since `before`: left alone, Start and
// Level (On) only ever fade in and Stop (Off) only ever fades out, each block
// showing its own cells. Empty when nothing acted; else what differs.
std::string ButtonsActedOn(const Image& before, const Image& shot);
// Grabs the window every 30 ms for `ms` milliseconds: empty when throughout
// the pointer (the non-black box of `pointerArea`) stays `pointerBefore` and
// ButtonsActedOn(before, shot) is empty, else the first change seen. Space
// acting would dim Start for more than 600 ms, Tab Level for some 400 ms;
// 700 ms covers both.
std::string WhatActsWithin(Session& session, const Image& before, const Box& pointerArea,
                           const Box& pointerBefore, int ms = 700);
// Sends what would act on the program if it had the focus: motion by (dx,
// dy), a left click and the hotkeys of Start (Space) and Level (Tab), each
// held across a pass (Stop's, Return, would show nothing with the pointer
// away); then WhatActsWithin. Empty when none of it acted.
std::string WhatInputDoes(Session& session, int dx, int dy, const Image& before,
                          const Box& pointerArea, const Box& pointerBefore);
