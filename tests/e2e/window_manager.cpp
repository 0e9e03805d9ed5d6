/*
 * Runs i3 or openbox on a test's X display, configured from a fresh temporary directory.
 * StartWindowManager writes the configuration there, spawns the process and polls until it
 * answers; a failed start undoes itself through StopWindowManager. The WindowManagerRun filled on
 * the way carries the pid, directory and socket that StopWindowManager and I3Msg rely on, so the
 * caller must keep it as long as the process runs.
 */
#include "tests/e2e/window_manager.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/e2e/process.h"
#include "tests/e2e/x_tools.h"

namespace {

// i3 tiles windows by default, so the rule floats the program's window before it moves it. The
// title matched here is matched in OpenboxConfig too: change both together.
const char* I3Config = R"(# i3 config file (v4)
font pango:DejaVu Sans Mono 8
default_border none
default_floating_border none
focus_follows_mouse no
for_window [title="^inlcude test$"] floating enable, move position 0 0
)";

// The theme's name is a directory name: openbox finds it as .themes/bb under HOME, which is set to
// the run's directory.
const char* OpenboxConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <theme><name>bb</name></theme>
  <applications>
    <application title="inlcude test">
      <decor>no</decor>
      <position force="yes"><x>0</x><y>0</y></position>
      <focus>yes</focus>
    </application>
  </applications>
</openbox_config>
)";

// A theme of openbox's without a border: its windows are bordered even
// without decorations.
const char* OpenboxTheme = "border.width: 0\n";

bool WriteText(const std::string& path, const char* text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

// An EWMH window manager names its check window on the root once it runs.
bool ManagesScreen(const std::string& display) {
  std::string out;
  // xprop exits with 0 even for a property that is not set, so the output must name a window too.
  return RunTool(display, {"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, &out) == 0 &&
         out.find("window id #") != std::string::npos;
}

}  // namespace

const char* WindowManagerName(WindowManager wm) {
  switch (wm) {
    case WindowManager::I3:
      return "i3";
    case WindowManager::Openbox:
      return "openbox";
    case WindowManager::Bare:
      break;
  }
  return "bare";
}

bool StartWindowManager(WindowManagerRun& run, WindowManager kind, const std::string& display,
                        std::string* whyNot) {
  // Whatever run held is forgotten, not stopped, so an earlier run must be stopped first.
  run = WindowManagerRun{};
  run.kind = kind;
  run.display = display;
  if (kind == WindowManager::Bare) return true;
  auto fail = [&](const std::string& why) {
    if (whyNot) *whyNot = why;
    StopWindowManager(run);
    return false;
  };
  char pattern[] = "/tmp/bb-wm-XXXXXX";
  if (!mkdtemp(pattern)) return fail("no directory for its configuration");
  run.dir = pattern;
  std::vector<std::string> argv;
  if (kind == WindowManager::I3) {
    run.i3Socket = run.dir + "/ipc";
    if (!WriteText(run.dir + "/config", I3Config)) return fail("cannot write i3's configuration");
    argv = {"i3", "-c", run.dir + "/config", "-a", "--shmlog-size=0"};
  } else {
    const std::string theme = run.dir + "/.themes/bb/openbox-3";
    std::error_code error;
    std::filesystem::create_directories(theme, error);
    if (!WriteText(run.dir + "/rc.xml", OpenboxConfig) ||
        !WriteText(theme + "/themerc", OpenboxTheme)) {
      return fail("cannot write openbox's configuration");
    }
    argv = {"openbox", "--config-file", run.dir + "/rc.xml", "--sm-disable"};
  }
  Child child;
  std::vector<std::string> env = {"DISPLAY=" + display, "HOME=" + run.dir,
                                  "XDG_CONFIG_HOME=" + run.dir, "XDG_RUNTIME_DIR=" + run.dir,
                                  "WAYLAND_DISPLAY"};
  // i3 creates its socket at I3SOCK when its configuration names none, so I3Msg knows the path
  // beforehand.
  if (kind == WindowManager::I3) env.push_back("I3SOCK=" + run.i3Socket);
  if (!Spawn({.argv = argv,
              .env = env,
              .out = {Stream::File, run.dir + "/log"},
              .err = {Stream::SameAsOut}},
             child)) {
    return fail(std::string("cannot start ") + WindowManagerName(kind) +
                " (scripts/setup installs it)");
  }
  run.pid = child.pid;
  for (double deadline = NowMs() + 10000; NowMs() < deadline; SleepMs(50)) {
    // The check window does not prove that i3's socket answers yet, and I3Msg depends on it.
    if (ManagesScreen(display) &&
        (kind != WindowManager::I3 || I3Msg(run, {"-t", "get_version"}) == 0)) {
      return true;
    }
  }
  // The log is read before fail runs, as fail removes the directory it lies in.
  return fail(std::string(WindowManagerName(kind)) +
              " did not manage the screen within 10 s: " + ReadFile(run.dir + "/log"));
}

void StopWindowManager(WindowManagerRun& run) {
  // The process is ended before its directory goes, as its log and i3's socket lie there.
  Terminate(run.pid);
  run.pid = -1;
  if (!run.dir.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(run.dir, ignored);
  }
  run.dir.clear();
}

int I3Msg(const WindowManagerRun& run, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"i3-msg", "-s", run.i3Socket};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunCommand({"DISPLAY=" + run.display}, argv);
}

// True says that xdotool sent the request; a window manager may still refuse or alter the size.
bool ResizeWindow(const std::string& display, unsigned long window, int width, int height) {
  return RunTool(display, {"xdotool", "windowsize", std::to_string(window), std::to_string(width),
                           std::to_string(height)}) == 0;
}
