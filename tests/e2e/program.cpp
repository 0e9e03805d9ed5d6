/*
 * Starts a child with its standard error going to a temporary file and follows it through a
 * ProgramRun. Polling and stopping both end in Reaped, which moves the file's text into memory.
 * Until one of them reaps the child, the file stays in /tmp.
 */
#include "tests/e2e/program.h"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "tests/e2e/process.h"

#ifndef BB_PROGRAM_PATH
#define BB_PROGRAM_PATH "button-bench"
#endif

namespace {

void Reaped(ProgramRun& run, int status) {
  run.exited = true;
  run.exitCode = ExitCodeOf(status);
  run.pid = -1;
  // Read before the unlink, since ProgramStderr answers from this copy once the run has exited.
  run.stderrText = ReadFile(run.stderrPath);
  unlink(run.stderrPath.c_str());
}

}  // namespace

std::string ProgramPath() {
  return EnvOr("BB_PROGRAM", BB_PROGRAM_PATH);
}

std::string SwapShimPath() {
  return BB_SWAP_SHIM_PATH;
}

std::vector<double> ReadSwapLog(const std::string& path) {
  std::vector<double> stamps;
  std::ifstream in(path);
  // Nanoseconds become milliseconds, so 2500000 gives 2.5; reading stops at the first token that
  // is no integer.
  long long ns = 0;
  while (in >> ns) stamps.push_back(static_cast<double>(ns) / 1e6);
  return stamps;
}

bool StartProgram(ProgramRun& run, const std::string& path, const std::vector<std::string>& env,
                  const std::vector<std::string>& args) {
  std::string stderrPath = MakeTempFile("bb-e2e-stderr");
  if (stderrPath.empty()) return false;
  run = ProgramRun{};
  Child program;
  std::vector<std::string> argv = {path};
  argv.insert(argv.end(), args.begin(), args.end());
  if (!Spawn({.argv = argv, .env = env, .err = {Stream::File, stderrPath}}, program)) {
    unlink(stderrPath.c_str());
    return false;
  }
  run.pid = program.pid;
  run.stderrPath = stderrPath;
  return true;
}

bool StartProgramOn(ProgramRun& run, const std::string& display,
                    const std::vector<std::string>& extraEnv) {
  // Spawn applies changes in order and a later one replaces an earlier one of the same name, so
  // extraEnv wins.
  std::vector<std::string> env = {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11", "WAYLAND_DISPLAY"};
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  return StartProgram(run, ProgramPath(), env);
}

bool ProgramAlive(ProgramRun& run) {
  if (run.exited || run.pid <= 0) return false;
  int status = 0;
  if (waitpid(run.pid, &status, WNOHANG) == run.pid) {
    Reaped(run, status);
    return false;
  }
  return true;
}

bool WaitProgram(ProgramRun& run, int timeoutMs) {
  double deadline = NowMs() + timeoutMs;
  while (ProgramAlive(run)) {
    if (NowMs() >= deadline) return false;
    SleepMs(2);
  }
  // False as well for a run that never started.
  return run.exited;
}

void StopProgram(ProgramRun& run) {
  // This check may itself reap the child, so Terminate only gets a pid not yet collected.
  if (!ProgramAlive(run)) return;
  Reaped(run, Terminate(run.pid));
}

std::string ProgramStderr(const ProgramRun& run) {
  return run.exited ? run.stderrText : ReadFile(run.stderrPath);
}
