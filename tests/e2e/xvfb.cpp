#include "tests/e2e/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "tests/e2e/process.h"

bool StartXServer(XServer& server) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (pid == 0) {
    PrepareChild();
    dup2(fds[1], 3);  // dup2 clears close-on-exec on the copy
    RedirectTo(0, "/dev/null", O_RDONLY);
    RedirectTo(1, "/dev/null", O_WRONLY);
    RedirectTo(2, "/dev/null", O_WRONLY);
    execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x800x24", "-noreset",
           "-nolisten", "tcp", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  server.pid = pid;

  // The server writes its display number once it accepts connections.
  std::string number;
  double deadline = NowMs() + 15000;
  while (NowMs() < deadline) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      char buffer[32];
      ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      number.append(buffer, static_cast<std::size_t>(n));
      if (number.find('\n') != std::string::npos) break;
    }
  }
  close(fds[0]);
  auto end = number.find('\n');
  if (end == std::string::npos || end == 0) {
    StopXServer(server);
    return false;
  }
  server.display = ":" + number.substr(0, end);
  return true;
}

void StopXServer(XServer& server) {
  Terminate(server.pid);
  server.pid = -1;
}
