// Start-up of the two worlds the headless benchmarks measure, called once
// from the benchmark binary's main before any benchmark runs, and the frames
// themselves for an instruction counter to collect over.
#pragma once

void StartHeadlessProgram();  // the program headless, pointer over a button; exits on failure
void StartImGui();            // a Dear ImGui context with its font atlas built

// That many warm frames in a row, for bb-frame-count to count instructions over.
void RunOwnFrames(int count);
void RunImGuiFrames(int count);
