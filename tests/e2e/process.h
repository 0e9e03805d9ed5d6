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
// The variable `name`, or fallback when it is unset or empty.
std::string EnvOr(const char* name, const char* fallback);

// Where one of a child's standard streams goes, or comes from for its input.
struct Stream {
  enum Kind {
    Null,       // /dev/null
    Pipe,       // a pipe whose other end the parent keeps (input and output only)
    File,       // `path`, created or truncated, mode 0600 (output and error only)
    SameAsOut,  // the very descriptor of standard output (error only: 2>&1)
  };
  Kind kind = Null;
  std::string path = {};
};

struct SpawnPlan {
  std::vector<std::string> argv = {};  // argv[0] is looked up on PATH unless it holds a '/'
  std::vector<std::string> env = {};   // changes to ours: "NAME=value" sets, "NAME" alone unsets
  Stream in = {}, out = {}, err = {};
  int reportFd = -1;  // when >= 3: a further pipe the child writes into at this descriptor
};

struct Child {
  pid_t pid = -1;
  int in = -1;      // write end of its piped standard input
  int out = -1;     // read end of its piped standard output
  int report = -1;  // read end of its report pipe
};

// Starts plan.argv as a child that dies with the test process. Everything
// is made before the fork, so the child only sets its death signal, clears
// its signal mask, moves descriptors and execs (exit code 127 when exec
// fails); what Spawn opens reaches the child only where the plan places it.
// On success `child` holds its pid and the parent's pipe ends
// (close-on-exec); on failure (a pipe, a file or the fork, or a plan that
// names a stream where it cannot go) false, with `child` empty and nothing
// left open: no pipe, no descriptor.
bool Spawn(const SpawnPlan& plan, Child& child);
// Closes the pipe ends `child` holds and ends it by its pid; its wait status
// (0 when there was none). Leaves `child` empty.
int EndChild(Child& child);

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
