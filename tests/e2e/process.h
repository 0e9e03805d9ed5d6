// Processes the harness starts and talks to: a child's start and end by its
// pid, a tool run to its end with its output, lines read with a deadline,
// and the clock every wait of the tests reads.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Milliseconds from a monotonic clock, for timing what the screen shows.
double NowMs();
void SleepMs(int ms);
// A new empty file under /tmp named from `prefix`; its path, "" when none could be made.
std::string MakeTempFile(const std::string& prefix);
std::string ReadFile(const std::string& path);  // its bytes, "" when it cannot be read
std::string EnvOr(const char* name,
                  const char* fallback);  // the variable, or fallback when unset or empty

// Child side of a spawn, between fork and exec. A child that outlives a
// crashed test would hold its display or its window, so it dies with the
// test process.
void PrepareChild();
// Environment changes: "NAME=value" sets, "NAME" alone unsets.
void ApplyEnv(const std::vector<std::string>& env);
void RedirectTo(int fd, const char* path, int flags);
std::vector<char*> ArgvOf(const std::vector<std::string>& argv);

// Ends a child by its pid: SIGTERM, up to 1 s grace, then SIGKILL; reaped.
// Its wait status (0 for no pid).
int Terminate(pid_t pid);
int ExitCodeOf(int status);  // exit code, 128 + signal when killed, -1 otherwise

// Runs argv[0] (looked up on PATH) with the environment changes `env`, to its
// end within 10 s (then ended by its pid); its exit code, -1 when it could
// not run or did not end. Its standard output goes to outText when given.
int RunCommand(const std::vector<std::string>& env, const std::vector<std::string>& argv,
               std::string* outText = nullptr);

// Reads one line from fd within timeoutMs, without its newline; false on
// timeout or end of file.
bool ReadLine(int fd, std::string& line, int timeoutMs);
