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

namespace {

// Our environment with `changes` applied, as execve takes it.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry) env.emplace_back(*entry);
  for (const std::string& change : changes) {
    const std::string name = change.substr(0, change.find('='));
    std::erase_if(env, [&name](const std::string& entry) {
      return entry.size() > name.size() && entry[name.size()] == '=' &&
             entry.compare(0, name.size(), name) == 0;
    });
    if (change.size() > name.size()) env.push_back(change);
  }
  return env;
}

std::vector<char*> PointersTo(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Descriptors made for one spawn, closed again unless handed to the caller.
struct Opened {
  std::vector<int> fds;
  int Keep(int fd) {
    if (fd >= 0) fds.push_back(fd);
    return fd;
  }
  ~Opened() {
    for (int fd : fds) close(fd);
  }
};

// The descriptor the child gets for `stream` at `target` (-1 when it cannot
// be made), and for a pipe the parent's end in `parentEnd`.
int OpenStream(const Stream& stream, int target, Opened& opened, int& parentEnd) {
  const bool input = target == 0;
  switch (stream.kind) {
    case Stream::Null:
      return opened.Keep(open("/dev/null", (input ? O_RDONLY : O_WRONLY) | O_CLOEXEC));
    case Stream::File:
      if (input) return -1;
      return opened.Keep(open(stream.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    case Stream::Pipe: {
      int ends[2];
      if (target == 2 || pipe2(ends, O_CLOEXEC) != 0) return -1;
      opened.Keep(ends[0]);
      opened.Keep(ends[1]);
      parentEnd = input ? ends[1] : ends[0];
      return input ? ends[0] : ends[1];
    }
    case Stream::SameAsOut:
      return -1;  // placed by the caller
  }
  return -1;
}

// In the child: `from` onto `to`, open across exec. Only async-signal-safe
// calls from here to exec.
void Place(int from, int to) {
  if (from == to) {
    fcntl(to, F_SETFD, 0);
  } else {
    dup2(from, to);  // the copy is open across exec
  }
}

}  // namespace

bool Spawn(const SpawnPlan& plan, Child& child) {
  child = Child{};
  if (plan.argv.empty() || plan.in.kind == Stream::SameAsOut ||
      plan.out.kind == Stream::SameAsOut || (plan.reportFd >= 0 && plan.reportFd < 3)) {
    return false;
  }
  Opened opened;
  Child made;
  int in = OpenStream(plan.in, 0, opened, made.in);
  int out = OpenStream(plan.out, 1, opened, made.out);
  int ignored = -1;
  int err = plan.err.kind == Stream::SameAsOut ? out : OpenStream(plan.err, 2, opened, ignored);
  int report = -1;
  if (plan.reportFd >= 0) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    made.report = opened.Keep(ends[0]);
    report = opened.Keep(ends[1]);
  }
  if (in < 0 || out < 0 || err < 0) return false;

  std::vector<std::string> argvText = plan.argv;
  std::vector<std::string> envText = ChildEnvironment(plan.env);
  std::vector<char*> argv = PointersTo(argvText);
  std::vector<char*> envp = PointersTo(envText);
  sigset_t none;
  sigemptyset(&none);

  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // A child that outlives a crashed test would hold its display or its
    // window, so it dies with the test process.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (report >= 0) Place(report, plan.reportFd);
    Place(in, 0);
    Place(out, 1);
    Place(err, 2);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // The parent keeps only its own pipe ends.
  std::erase_if(opened.fds,
                [&made](int fd) { return fd == made.in || fd == made.out || fd == made.report; });
  made.pid = pid;
  child = made;
  return true;
}

int EndChild(Child& child) {
  for (int fd : {child.in, child.out, child.report}) {
    if (fd >= 0) close(fd);
  }
  int status = Terminate(child.pid);
  child = Child{};
  return status;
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
  Child tool;
  if (!Spawn({.argv = argv, .env = env, .out = {outText ? Stream::Pipe : Stream::Null}}, tool)) {
    return -1;
  }
  // A tool talking to a server that died could hang; bound it.
  double deadline = NowMs() + 10000;
  if (outText) {
    outText->clear();
    char buffer[4096];
    while (NowMs() < deadline) {
      pollfd p{tool.out, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      ssize_t n = read(tool.out, buffer, sizeof buffer);
      if (n <= 0) break;
      outText->append(buffer, static_cast<std::size_t>(n));
    }
    close(tool.out);
    tool.out = -1;
  }
  int status = 0;
  while (waitpid(tool.pid, &status, WNOHANG) != tool.pid) {
    if (NowMs() > deadline) {
      EndChild(tool);
      return -1;
    }
    SleepMs(1);
  }
  return ExitCodeOf(status);
}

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
