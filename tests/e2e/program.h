// The program under test, run as a child with its standard error kept.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// build/bin/button-bench, fixed when the tests are built (BB_PROGRAM overrides it).
std::string ProgramPath();

struct ProgramRun {
  pid_t pid = -1;
  std::string stderrPath;  // everything the program wrote to standard error
  bool exited = false;
  int exitCode = -1;       // valid once exited; 128 + signal when killed
  std::string stderrText;  // kept when it is reaped (the file is removed then)
};

// Environment changes for the child: "NAME=value" sets, "NAME" alone unsets;
// args follow the path on its command line.
bool StartProgram(ProgramRun& run, const std::string& path, const std::vector<std::string>& env,
                  const std::vector<std::string>& args = {});
// With display ":N": DISPLAY=:N and SDL_VIDEODRIVER=x11 unless env says otherwise.
bool StartProgramOn(ProgramRun& run, const std::string& display,
                    const std::vector<std::string>& extraEnv = {});
bool WaitProgram(ProgramRun& run, int timeoutMs);  // true once it has exited
bool ProgramAlive(ProgramRun& run);                // reaps it when it has ended
void StopProgram(ProgramRun& run);                 // SIGTERM, then SIGKILL, reaped
std::string ProgramStderr(const ProgramRun& run);  // contents of stderrPath

// The preloaded shim that logs each swap's time (bb-swap-shim.so, fixed when
// the tests are built), and its log as NowMs() milliseconds.
std::string SwapShimPath();
std::vector<double> ReadSwapLog(const std::string& path);
