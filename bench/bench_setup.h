// Start-up of the two worlds the headless benchmarks measure, called once
// from the benchmark binary's main before any benchmark runs.
#pragma once

void StartHeadlessProgram();  // the program headless, pointer over a button; exits on failure
void StartImGui();            // a Dear ImGui context with its font atlas built
