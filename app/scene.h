// The scene: the two sprite objects, the five buttons, the pointer and the
// program's one reaction to a button activation. The shell calls these four
// operations at fixed points of its run.
#pragma once

#include <cstdint>

inline constexpr int SheetObjectId = 0;
inline constexpr int PointerObjectId = 1;

void PrepareScene();   // registry, view rotation, button containers and templates
bool PopulateScene();  // objects 0 and 1 and the five buttons; false when object 0 cannot be made
void DrawScene();      // the buttons, then the pointer at its last position
void UpdateScene(int event, float frameDelta, float pointerX, float pointerY);
// The input step; activating group 1 switches it off and holds it 400 ms.
void PopulateButtons();
// PopulateScene's buttons: the five instances in list order, group 4 blinking.
