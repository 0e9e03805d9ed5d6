// The program's scene in Dear ImGui, as the yardstick for the program: five
// 70 x 70 image buttons from one 280 x 144 sheet in a row at the top-left of
// a 600 x 200 display, and the 59 x 109 pointer image on top at the mouse.
// Both the headless benchmark and the windowed ImGui program build exactly
// this, so the UI logic they measure is the same.
#pragma once

#include <imgui.h>

void SetImGuiSceneStyle();  // no padding, spacing or border, as the program's row
// Between ImGui::NewFrame and ImGui::Render; the pointer is drawn only while
// ImGui knows the mouse position.
void BuildImGuiScene(ImTextureID sheet, ImTextureID pointer);
