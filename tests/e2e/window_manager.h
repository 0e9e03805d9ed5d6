// A real X11 window manager on the test's X server (i3 or openbox), each
// with a configuration of the tests' own: the program's window at the
// desktop's top-left corner without borders or decorations, as without a
// window manager, so that the relative pointer's corner is where the other
// tests expect it. And the acts a user or another client makes on a window.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

enum class WindowManager { Bare, I3, Openbox };
const char* WindowManagerName(WindowManager wm);  // "bare", "i3", "openbox"

struct WindowManagerRun {
  WindowManager kind = WindowManager::Bare;
  pid_t pid = -1;
  std::string dir;       // its configuration (and i3's socket)
  std::string display;   // ":N"
  std::string i3Socket;  // i3's IPC socket, for i3-msg
};

// Starts it on `display` and waits (up to 10 s) until it manages the
// screen; false with the reason in whyNot (nothing to start for WindowManager::Bare).
bool StartWindowManager(WindowManagerRun& run, WindowManager kind, const std::string& display,
                        std::string* whyNot);
void StopWindowManager(WindowManagerRun& run);  // by its pid; its files removed
// i3-msg against this i3: its exit code.
int I3Msg(const WindowManagerRun& run, const std::vector<std::string>& args);
// What another client does with XConfigureWindow (xdotool windowsize).
bool ResizeWindow(const std::string& display, unsigned long window, int width, int height);
