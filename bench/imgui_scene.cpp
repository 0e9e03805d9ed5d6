/*
 * Lays the buttons out in a gapless row, which holds only after SetImGuiSceneStyle has zeroed the
 * padding and spacing in the current context, then puts the pointer image on the foreground list,
 * above the window.
 */
#include "bench/imgui_scene.h"

namespace {

constexpr float SheetWidth = 280.0f;
constexpr float SheetHeight = 144.0f;
constexpr float ButtonSize = 70.0f;
// Cells of the sheet the five buttons show at rest.
constexpr float CellX[5] = {0.0f, 70.0f, 140.0f, 210.0f, 0.0f};
constexpr float PointerWidth = 59.0f;
constexpr float PointerHeight = 109.0f;

}  // namespace

void SetImGuiSceneStyle() {
  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowPadding = ImVec2(0.0f, 0.0f);
  style.WindowBorderSize = 0.0f;
  style.FramePadding = ImVec2(0.0f, 0.0f);
  style.ItemSpacing = ImVec2(0.0f, 0.0f);
}

void BuildImGuiScene(ImTextureID sheet, ImTextureID pointer) {
  ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
  ImGui::SetNextWindowSize(ImVec2(600.0f, 200.0f));
  ImGui::Begin("scene", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
  for (int i = 0; i < 5; ++i) {
    if (i > 0) ImGui::SameLine();
    // The five buttons share one texture, from which ImageButton derives its ID, so the index
    // keeps them distinct.
    ImGui::PushID(i);
    ImVec2 uv0(CellX[i] / SheetWidth, 0.0f);
    // For i = 2, u runs from 140/280 = 0.5 to 210/280 = 0.75, and v from 0 to 70/144, about 0.486.
    ImVec2 uv1((CellX[i] + ButtonSize) / SheetWidth, ButtonSize / SheetHeight);
    ImGui::ImageButton(sheet, ImVec2(ButtonSize, ButtonSize), uv0, uv1, 0);
    ImGui::PopID();
  }
  if (ImGui::IsMousePosValid()) {
    ImVec2 at = ImGui::GetIO().MousePos;
    ImGui::GetForegroundDrawList()->AddImage(pointer, at,
                                             ImVec2(at.x + PointerWidth, at.y + PointerHeight));
  }
  ImGui::End();
}
