// Runs the program's own frame or the ImGui scene's UI logic headless, warm,
// for a counting tool to measure:
//
//   valgrind --tool=callgrind --collect-atstart=no bb-frame-count own 2000
//
// Collection is on only around the counted frames (after the start-up and
// the warm frames), so the instructions collected divided by the frame count
// are one warm frame's.
// Instruction counts do not drift with the machine's load as times do.
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/bench_setup.h"

namespace {

constexpr int WarmFrames = 100;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "own") != 0 && std::strcmp(argv[1], "imgui") != 0)) {
    std::fprintf(stderr, "usage: bb-frame-count own|imgui FRAMES\n");
    return 2;
  }
  int frames = std::atoi(argv[2]);
  if (frames <= 0) {
    std::fprintf(stderr, "bb-frame-count: FRAMES must be positive\n");
    return 2;
  }
  if (std::strcmp(argv[1], "own") == 0) {
    StartHeadlessProgram();
    RunOwnFrames(WarmFrames);
    CALLGRIND_TOGGLE_COLLECT;
    RunOwnFrames(frames);
    CALLGRIND_TOGGLE_COLLECT;
  } else {
    StartImGui();
    RunImGuiFrames(WarmFrames);
    CALLGRIND_TOGGLE_COLLECT;
    RunImGuiFrames(frames);
    CALLGRIND_TOGGLE_COLLECT;
  }
  return 0;
}
