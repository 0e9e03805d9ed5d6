// A private X server for one test.
#pragma once

#include <sys/types.h>

#include <string>

struct XServer {
  pid_t pid = -1;
  std::string display;  // ":N", chosen free by the server itself
};

bool StartXServer(XServer& server);
// Xvfb -displayfd (the server picks a free number) -noreset, 1280x800x24, no
// window manager. Waits until the server accepts connections. false on failure.
void StopXServer(XServer& server);  // SIGTERM then SIGKILL to its pid, reaped
