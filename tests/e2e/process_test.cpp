// The one spawn helper every fork-and-exec of the harness goes through:
// argv, environment changes and standard streams reach the child, and a
// spawn that fails at any step leaves nothing open.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

int WaitFor(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return ExitCodeOf(status);
}

TEST(Spawn, ArgvEnvironmentAndPipedStreamsReachTheChild) {
  setenv("BB_SPAWN_DROPPED", "was set", 1);
  Child child;
  ASSERT_TRUE(Spawn({.argv = {"sh", "-c",
                              "read line; printf '%s|%s|%s|%s\\n' \"$0\" \"$line\" "
                              "\"$BB_SPAWN_SET\" \"${BB_SPAWN_DROPPED-unset}\"",
                              "first"},
                     .env = {"BB_SPAWN_SET=a=b", "BB_SPAWN_DROPPED"},
                     .in = {Stream::Pipe},
                     .out = {Stream::Pipe}},
                    child));
  unsetenv("BB_SPAWN_DROPPED");
  ASSERT_EQ(write(child.in, "hello\n", 6), 6);
  std::string line;
  EXPECT_TRUE(ReadLine(child.out, line, 5000));
  EXPECT_EQ(line, "first|hello|a=b|unset");
  close(child.in);
  close(child.out);
  EXPECT_EQ(WaitFor(child.pid), 0);
}

TEST(Spawn, ErrorJoinsOutputInOneFileAndTheReportPipeIsItsOwn) {
  const std::string path = MakeTempFile("bb-spawn-test");
  ASSERT_FALSE(path.empty());
  Child child;
  ASSERT_TRUE(Spawn({.argv = {"sh", "-c", "echo one; echo two >&2; echo three; echo 7 >&3"},
                     .out = {Stream::File, path},
                     .err = {Stream::SameAsOut},
                     .reportFd = 3},
                    child));
  std::string report;
  EXPECT_TRUE(ReadLine(child.report, report, 5000));
  close(child.report);
  EXPECT_EQ(WaitFor(child.pid), 0);
  EXPECT_EQ(report, "7");
  EXPECT_EQ(ReadFile(path), "one\ntwo\nthree\n");  // in order, none written over
  unlink(path.c_str());
}

// A spawn made to fail at one step, in a child process of the test so that
// the limits it needs bind nobody else. Its exit code says what it found.
enum Finding { Clean = 0, Spawned = 1, LeftOpen = 2, NotEmpty = 3, CannotProvoke = 77 };

std::vector<int> OpenDescriptors() {
  std::vector<int> open;
  for (int fd = 0; fd < 1024; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) open.push_back(fd);
  }
  return open;
}

struct FailureCase {
  const char* step;
  SpawnPlan plan;
  void (*limit)();  // in the child: makes the step fail, or exits CannotProvoke
};

// Only 0, 1 and 2 open, and room for one pipe more.
void RoomForOnePipe() {
  for (int fd = 3; fd < 1024; ++fd) close(fd);
  rlimit files{5, 5};
  if (setrlimit(RLIMIT_NOFILE, &files) != 0) _exit(CannotProvoke);
}

// No process more for this uid: root is exempt from the limit, so the child
// takes an uid of its own first (the one the compositor runs as).
void NoProcessMore() {
  if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(4242) != 0 || setuid(4242) != 0)) {
    _exit(CannotProvoke);
  }
  rlimit processes{0, 0};
  if (setrlimit(RLIMIT_NPROC, &processes) != 0) _exit(CannotProvoke);
  pid_t probe = fork();
  if (probe == 0) _exit(0);
  if (probe > 0) {
    WaitFor(probe);
    _exit(CannotProvoke);
  }
}

void NoLimit() {}

const FailureCase FailureCases[] = {
    {"the fork",
     {.argv = {"true"}, .in = {Stream::Pipe}, .out = {Stream::Pipe}, .reportFd = 3},
     NoProcessMore},
    {"the second pipe",
     {.argv = {"true"}, .in = {Stream::Pipe}, .out = {Stream::Pipe}},
     RoomForOnePipe},
    {"the file",
     {.argv = {"true"},
      .in = {Stream::Pipe},
      .out = {Stream::File, "/nonexistent-bb-dir/out"},
      .reportFd = 3},
     NoLimit},
};

TEST(Spawn, AFailedStepLeavesNothingOpen) {
  for (const FailureCase& c : FailureCases) {
    SCOPED_TRACE(c.step);
    pid_t tester = fork();
    ASSERT_GE(tester, 0);
    if (tester == 0) {
      c.limit();
      const std::vector<int> before = OpenDescriptors();
      Child child;
      child.pid = 12345;  // whatever was there before
      if (Spawn(c.plan, child)) _exit(Spawned);
      if (OpenDescriptors() != before) _exit(LeftOpen);
      if (child.pid != -1 || child.in != -1 || child.out != -1 || child.report != -1) {
        _exit(NotEmpty);
      }
      _exit(Clean);
    }
    const int finding = WaitFor(tester);
    if (finding == CannotProvoke) {
      std::printf("[ NOTE ] %s cannot be made to fail on this machine\n", c.step);
      continue;
    }
    EXPECT_EQ(finding, Clean) << "1: it spawned, 2: a descriptor was left open, 3: child not empty";
  }
}

}  // namespace
