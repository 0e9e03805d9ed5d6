// The scene's per-frame UI work in Dear ImGui (bench/imgui_scene.h), as the
// yardstick for the program's own, with the pointer over a button. The
// renderer is null: the draw lists are built and walked, nothing is drawn,
// as the program's headless frame hands its quads to no GPU.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cstdint>

#include "bench/alloc_counter.h"
#include "bench/bench_setup.h"
#include "bench/imgui_scene.h"

namespace {

const ImTextureID SheetTexture = reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(1));
const ImTextureID PointerTexture = reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(2));
const ImTextureID FontTexture = reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(3));

volatile std::uint64_t drawSink = 0;

void ImGuiFrame() {
  ImGuiIO& io = ImGui::GetIO();
  io.DeltaTime = 1.0f / 60.0f;
  io.MousePos = ImVec2(170.0f, 35.0f);  // over the third button, as in the program's frame
  ImGui::NewFrame();

  BuildImGuiScene(SheetTexture, PointerTexture);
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

  SetImGuiSceneStyle();
}

void RunImGuiFrames(int count) {
  for (int i = 0; i < count; ++i) ImGuiFrame();
}

static void BM_ImGuiFrame(benchmark::State& state) {
  RunImGuiFrames(100);  // warm
  std::uint64_t before = AllocationCount();
  for (auto _ : state) ImGuiFrame();
  std::uint64_t allocations = AllocationCount() - before;
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ImGuiFrame);
