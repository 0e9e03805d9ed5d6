/*
 * Starts Xvfb and learns its display number from a pipe. StartXServer records the pid before
 * waiting, so that its failure path can hand the server to StopXServer.
 */
#include "tests/e2e/xvfb.h"

#include <poll.h>
#include <unistd.h>

#include "tests/e2e/process.h"

bool StartXServer(XServer& server) {
  Child xvfb;
  // The descriptor number given to -displayfd must match reportFd.
  if (!Spawn({.argv = {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x800x24", "-noreset",
                       "-nolisten", "tcp"},
              .reportFd = 3},
             xvfb)) {
    return false;
  }
  server.pid = xvfb.pid;
  const int report = xvfb.report;

  // The server writes its display number once it accepts connections.
  std::string number;
  double deadline = NowMs() + 15000;
  while (NowMs() < deadline) {
    pollfd p{report, POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      char buffer[32];
      ssize_t n = read(report, buffer, sizeof buffer);
      // End of file or an error before the newline means no display number will come.
      if (n <= 0) break;
      number.append(buffer, static_cast<std::size_t>(n));
      // A read may bring only part of the number, so pieces are gathered until the newline: "12\n"
      // becomes ":12".
      if (number.find('\n') != std::string::npos) break;
    }
  }
  close(report);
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
