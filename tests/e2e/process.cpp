#include "tests/e2e/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

std::string EnvOr(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

// Applied in the child between fork and exec.
void ApplyEnv(const std::vector<std::string>& env) {
  for (const std::string& entry : env) {
    auto eq = entry.find('=');
    if (eq == std::string::npos) {
      unsetenv(entry.c_str());
    } else {
      setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
    }
  }
}

std::vector<char*> ArgvOf(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (const std::string& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

// Child side of every spawn: a child that outlives a crashed test would hold
// its display or its window, so it dies with the test process.
void PrepareChild() {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

void RedirectTo(int fd, const char* path, int flags) {
  int file = open(path, flags, 0600);
  if (file >= 0) {
    dup2(file, fd);
    close(file);
  }
}

// Ends a child by its pid: a polite signal first, then a hard one.
int Terminate(pid_t pid) {
  int status = 0;
  if (pid <= 0) return status;
  kill(pid, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    SleepMs(5);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return status;
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void SleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::string MakeTempFile(const std::string& prefix) {
  std::string pattern = "/tmp/" + prefix + "-XXXXXX";
  int file = mkstemp(pattern.data());
  if (file < 0) return "";
  close(file);
  return pattern;
}

int RunCommand(const std::vector<std::string>& env, const std::vector<std::string>& argv,
               std::string* outText) {
  int fds[2] = {-1, -1};
  if (outText && pipe2(fds, O_CLOEXEC) != 0) return -1;
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    PrepareChild();
    ApplyEnv(env);
    RedirectTo(0, "/dev/null", O_RDONLY);
    if (outText) {
      dup2(fds[1], 1);
    } else {
      RedirectTo(1, "/dev/null", O_WRONLY);
    }
    RedirectTo(2, "/dev/null", O_WRONLY);
    std::vector<char*> args = ArgvOf(argv);
    execvp(args[0], args.data());
    _exit(127);
  }
  // A tool talking to a server that died could hang; bound it.
  double deadline = NowMs() + 10000;
  if (outText) {
    close(fds[1]);
    outText->clear();
    char buffer[4096];
    while (NowMs() < deadline) {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      outText->append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
  }
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) != pid) {
    if (NowMs() > deadline) {
      Terminate(pid);
      return -1;
    }
    SleepMs(1);
  }
  return ExitCodeOf(status);
}

// Reads one line from fd within timeoutMs; false on timeout or end of file.
bool ReadLine(int fd, std::string& line, int timeoutMs) {
  line.clear();
  double deadline = NowMs() + timeoutMs;
  char c;
  while (NowMs() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    if (read(fd, &c, 1) != 1) return false;
    if (c == '\n') return true;
    line += c;
  }
  return false;
}
