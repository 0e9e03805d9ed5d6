// The same scene's per-frame UI work in Dear ImGui, as the yardstick for the
// program's own: five 70 x 70 image buttons from one texture in a row at the
// top-left, the pointer image on top, a 600 x 200 display, the pointer over a
// button. The renderer is null: the draw lists are built and walked, nothing
// is drawn, as the program's headless frame hands its quads to no GPU.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cstdint>

#include "bench/alloc_counter.h"
#include "bench/bench_setup.h"

namespace {

const ImTextureID SheetTexture = reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(1));
const ImTextureID PointerTexture = reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(2));
const ImTextureID FontTexture = reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(3));

// Cells of the 280 x 144 sheet the five buttons show at rest.
constexpr float SheetWidth = 280.0f;
constexpr float SheetHeight = 144.0f;
constexpr float CellX[5] = {0.0f, 70.0f, 140.0f, 210.0f, 0.0f};

volatile std::uint64_t drawSink = 0;

void ImGuiFrame() {
  ImGuiIO& io = ImGui::GetIO();
  io.DeltaTime = 1.0f / 60.0f;
  io.MousePos = ImVec2(170.0f, 35.0f);  // over the third button, as in the program's frame
  ImGui::NewFrame();

  ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
  ImGui::SetNextWindowSize(ImVec2(600.0f, 200.0f));
  ImGui::Begin("scene", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
  for (int i = 0; i < 5; ++i) {
    if (i > 0) ImGui::SameLine();
    ImGui::PushID(i);
    ImVec2 uv0(CellX[i] / SheetWidth, 0.0f);
    ImVec2 uv1((CellX[i] + 70.0f) / SheetWidth, 70.0f / SheetHeight);
    ImGui::ImageButton(SheetTexture, ImVec2(70.0f, 70.0f), uv0, uv1, 0);
    ImGui::PopID();
  }
  ImVec2 pointer = io.MousePos;
  ImGui::GetForegroundDrawList()->AddImage(PointerTexture, pointer,
                                           ImVec2(pointer.x + 59.0f, pointer.y + 109.0f));
  ImGui::End();
  ImGui::Render();

  // The null renderer: visit every command as a backend would.
  ImDrawData* data = ImGui::GetDrawData();
  std::uint64_t sum = 0;
  for (int l = 0; l < data->CmdListsCount; ++l) {
    const ImDrawList* list = data->CmdLists[l];
    sum += static_cast<std::uint64_t>(list->VtxBuffer.Size);
    for (const ImDrawCmd& command : list->CmdBuffer) {
      sum += command.ElemCount + reinterpret_cast<std::uintptr_t>(command.TextureId);
    }
  }
  drawSink = sum;
}

}  // namespace

void StartImGui() {
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(600.0f, 200.0f);
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  // The font atlas is built once, as a backend does at start-up.
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  io.Fonts->SetTexID(FontTexture);

  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowPadding = ImVec2(0.0f, 0.0f);
  style.WindowBorderSize = 0.0f;
  style.FramePadding = ImVec2(0.0f, 0.0f);
  style.ItemSpacing = ImVec2(0.0f, 0.0f);
}

static void BM_ImGuiFrame(benchmark::State& state) {
  for (int warm = 0; warm < 100; ++warm) ImGuiFrame();
  std::uint64_t before = AllocationCount();
  for (auto _ : state) ImGuiFrame();
  std::uint64_t allocations = AllocationCount() - before;
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ImGuiFrame);
