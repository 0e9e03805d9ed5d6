/*
 * Runs a private headless sway for the tests, with a helper process that feeds it input, and
 * answers questions about its windows and its picture. StartCompositor fills a Compositor with the
 * runtime directory, socket names, process ids and pipes, and the other functions work from that.
 * CompositorEnv turns it into the environment that every later client gets, SwayMsg talks to sway
 * through it, FindSwayWindow reads the tree SwayMsg returns, and FocusSwayWindow polls that.
 * StopCompositor undoes a whole start or one that failed part of the way. A second window has its
 * own handle, which StopCompositor does not touch, so it is closed with CloseWlOtherWindow.
 */
#include "tests/e2e/sway.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/e2e/process.h"
#include "tests/e2e/wl_input.h"

#ifndef BB_WLINPUT_PATH
// The guard lets a build that defines the path win; otherwise the file still compiles.
#define BB_WLINPUT_PATH ""
#endif
#ifndef BB_WLWINDOW_PATH
#define BB_WLWINDOW_PATH ""
#endif

std::string WlInputPath() {
  return EnvOr("BB_WLINPUT", BB_WLINPUT_PATH);
}
std::string WlWindowPath() {
  return EnvOr("BB_WLWINDOW", BB_WLWINDOW_PATH);
}

namespace {

// sway refuses to run as root; an id no account uses owns it and its files.
constexpr uid_t SwayUid = 4242;

// The program's window at the desktop's top-left corner, as on X11 without
// a window manager, and the other client's window clear of it. Without a
// seat section sway applies no pointer lock, and the program's relative
// motion would stop once the cursor left its window.
const char* SwayConfig = R"(xwayland disable
swaybg_command -
swaynag_command -
default_border none
default_floating_border none
focus_follows_mouse no
seat * pointer_constraint enable
for_window [title="^inlcude test$"] floating enable, move position 0 0
for_window [title="^bb other window$"] floating enable, move position 700 400
)";

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

// Returns the bare name of the first entry that fits, in whatever order the directory lists them,
// or an empty string. With the error code a directory that cannot be opened gives no entries
// instead of an exception, so callers can simply poll.
std::string FindInDir(const std::string& dir, const std::string& prefix,
                      const std::string& suffix) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    std::string name = entry.path().filename().string();
    // The length test comes before the suffix test because the subtraction there would wrap around
    // for a name shorter than the suffix. Wayland servers put a wayland-N.lock beside the socket
    // wayland-N, and taking that for the display would leave clients nothing to connect to.
    if (name.rfind(prefix, 0) == 0 && name.size() >= prefix.size() + suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
        name.find(".lock") == std::string::npos) {
      return name;
    }
  }
  return "";
}

// Steps back one newline per count and returns what follows the last one found: "a\nb\nc" with a
// count of 2 stops at index 1 and gives "b\nc". A text with fewer newlines than the count comes
// back whole.
std::string LastLines(const std::string& text, int count) {
  std::size_t at = text.size();
  while (count-- > 0 && at > 0) {
    at = text.rfind('\n', at - 1);
    if (at == std::string::npos) return text;
  }
  return text.substr(at + 1);
}

bool ExecutableExists(const std::string& path) {
  return !path.empty() && access(path.c_str(), X_OK) == 0;
}

// Searches as a shell would, so that a missing tool can be named before anything is started. An
// unset PATH falls back to the two usual directories.
bool OnPath(const char* name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (ExecutableExists(dir + "/" + name)) return true;
  }
  return false;
}
}  // namespace

// The Wayland display is a bare socket name, looked up under XDG_RUNTIME_DIR, so the two must go
// together. DISPLAY without a value is taken out of the environment, which keeps clients off any X
// server of the host.
std::vector<std::string> CompositorEnv(const Compositor& compositor) {
  return {"XDG_RUNTIME_DIR=" + compositor.runtimeDir,
          "WAYLAND_DISPLAY=" + compositor.waylandDisplay, "SWAYSOCK=" + compositor.swaySocket,
          "DISPLAY"};
}

bool StartCompositor(Compositor& compositor, std::string* whyNot, int cursorX, int cursorY) {
  // Whatever the handle held is forgotten here, so a compositor still running in it must be
  // stopped first.
  compositor = Compositor{};
  // The reason is built before the call, so log lines quoted in it are read before StopCompositor
  // deletes the directory they are in.
  auto fail = [&](const std::string& why) {
    if (whyNot) *whyNot = why;
    StopCompositor(compositor);
    return false;
  };
  for (const char* tool : {"sway", "swaymsg", "grim", "setpriv"}) {
    if (!OnPath(tool)) return fail(std::string("no ") + tool + " (scripts/setup installs it)");
  }
  if (!ExecutableExists(WlInputPath())) return fail("bb-wlinput was not built");
  if (geteuid() != 0) return fail("sway is started as another uid, which needs root");

  char pattern[] = "/tmp/bb-sway-XXXXXX";
  if (!mkdtemp(pattern)) return fail("no runtime directory");
  compositor.runtimeDir = pattern;
  const std::string config = compositor.runtimeDir + "/config";
  const std::string log = compositor.runtimeDir + "/log";
  // The directory belongs to root after mkdtemp. Sway must own it to create its sockets there, and
  // a runtime directory is meant to be open to its owner alone.
  if (!WriteText(config, SwayConfig) || chown(pattern, SwayUid, SwayUid) != 0 ||
      chmod(pattern, 0700) != 0) {
    return fail("cannot prepare " + compositor.runtimeDir);
  }

  const std::string uid = std::to_string(SwayUid);
  // The headless backend and the pixman renderer let sway run without a screen or a GPU. The names
  // without a value drop settings of the host that could point sway at another session or
  // configuration.
  Child sway;
  // The death signal Spawn sets does not survive the change of uid; setpriv
  // sets it again after the change.
  if (!Spawn({.argv = {"setpriv", "--reuid=" + uid, "--regid=" + uid, "--clear-groups",
                       "--pdeathsig", "KILL", "sway", "-c", config},
              .env = {"XDG_RUNTIME_DIR=" + compositor.runtimeDir, "HOME=" + compositor.runtimeDir,
                      "WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1",
                      "WLR_HEADLESS_OUTPUTS=1", "DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK",
                      "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"},
              .out = {Stream::File, log},
              .err = {Stream::SameAsOut}},
             sway)) {
    return fail("cannot start sway");
  }
  // setpriv replaces itself with sway, so this is the id of sway itself, and the waitpid below
  // sees sway end.
  const pid_t pid = sway.pid;
  compositor.pid = pid;

  // Ready once both its sockets exist and it answers on the IPC one.
  double deadline = NowMs() + 10000;
  while (NowMs() < deadline) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      // waitpid has already reaped the process and the system may reuse its id, so StopCompositor
      // must not get to signal it.
      compositor.pid = -1;
      return fail("sway ended at start (" + std::to_string(ExitCodeOf(status)) +
                  "): " + LastLines(ReadFile(log), 3));
    }
    // Each socket is looked for until it is found and then kept, since the two may appear in
    // different passes. The IPC socket is stored as a full path, the display as a name only.
    if (compositor.waylandDisplay.empty()) {
      compositor.waylandDisplay = FindInDir(compositor.runtimeDir, "wayland-", "");
    }
    if (compositor.swaySocket.empty()) {
      std::string name = FindInDir(compositor.runtimeDir, "sway-ipc.", ".sock");
      if (!name.empty()) compositor.swaySocket = compositor.runtimeDir + "/" + name;
    }
    if (!compositor.waylandDisplay.empty() && !compositor.swaySocket.empty() &&
        SwayMsg(compositor, {"-t", "get_version"}) == 0) {
      break;
    }
    SleepMs(20);
  }
  if (compositor.waylandDisplay.empty() || compositor.swaySocket.empty()) {
    return fail("sway did not come up within 10 s: " + LastLines(ReadFile(log), 3));
  }

  // The virtual devices, held open until the end.
  Child input;
  if (!Spawn({.argv = {WlInputPath()},
              .env = CompositorEnv(compositor),
              .in = {Stream::Pipe},
              .out = {Stream::Pipe}},
             input)) {
    return fail("cannot start bb-wlinput");
  }
  compositor.inputPid = input.pid;
  compositor.inputIn = input.in;
  compositor.inputOut = input.out;
  std::string line;
  if (!ReadLine(compositor.inputOut, line, 5000) || line != "ready") {
    return fail("bb-wlinput found no virtual input on sway's seat");
  }
  // The cursor onto the place the window will take: relative motion reaches
  // a window only once the cursor is over it.
  if (!SendInput(compositor,
                 "abs " + std::to_string(cursorX) + " " + std::to_string(cursorY) + " 1280 720")) {
    return fail("bb-wlinput does not answer");
  }
  return true;
}

// Closes the helper's pipes and ends it before the sway it is connected to, and removes the
// directory last, when nothing should still be using it. Descriptors below zero and an empty
// directory name are passed over, as a start can fail before they are set.
void StopCompositor(Compositor& compositor) {
  if (compositor.inputIn >= 0) close(compositor.inputIn);
  if (compositor.inputOut >= 0) close(compositor.inputOut);
  compositor.inputIn = compositor.inputOut = -1;
  Terminate(compositor.inputPid);
  compositor.inputPid = -1;
  Terminate(compositor.pid);
  compositor.pid = -1;
  if (!compositor.runtimeDir.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(compositor.runtimeDir, ignored);
  }
  compositor.runtimeDir.clear();
}

// Returns the exit status of swaymsg, 0 for success. The socket is passed outright, so the request
// goes to this sway and no other.
int SwayMsg(const Compositor& compositor, const std::vector<std::string>& args,
            std::string* outText) {
  std::vector<std::string> argv = {"swaymsg", "-s", compositor.swaySocket};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunCommand(CompositorEnv(compositor), argv, outText);
}

// Searches the JSON text with regular expressions instead of parsing it, and so depends on the
// order of the keys. The first node with the title wins; the window is written only once all its
// parts are found.
bool FindSwayWindow(const Compositor& compositor, const std::string& title, SwayWindow& window) {
  std::string tree;
  if (SwayMsg(compositor, {"-r", "-t", "get_tree"}, &tree) != 0) return false;
  // In each node sway writes its id, then its focus and rect, then its name,
  // then the nodes inside it: the last of each before the name are its own.
  std::string quoted;
  // The title is escaped twice, first as JSON writes it and then for the regular expression: a"b
  // becomes a\"b in the tree and a\\"b in the pattern.
  for (char c : title) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  std::smatch m;
  std::regex nameRe("\"name\":\\s*\"" +
                    std::regex_replace(quoted, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                    "\"");
  if (!std::regex_search(tree, m, nameRe)) return false;
  std::string before = tree.substr(0, static_cast<std::size_t>(m.position(0)));
  // Leaves the last match in found. A match holds iterators into the searched string, so before
  // has to stay alive and unchanged until the numbers are read out below.
  auto last = [&before](const std::string& pattern, std::smatch& found) {
    std::regex re(pattern);
    bool any = false;
    for (auto it = std::sregex_iterator(before.begin(), before.end(), re);
         it != std::sregex_iterator(); ++it) {
      found = *it;
      any = true;
    }
    return any;
  };
  // Starts with the closing quote of the key. As the opening quote is put right before the key
  // name, "rect" cannot match inside "window_rect".
  const std::string box =
      R"re(":\s*\{\s*"x":\s*(-?[0-9]+),\s*"y":\s*(-?[0-9]+),\s*"width":\s*([0-9]+),\s*"height":\s*([0-9]+))re";
  std::smatch id, focused, rect, windowRect, geometry;
  if (!last(R"("id":\s*([0-9]+))", id) || !last(R"("focused":\s*(true|false))", focused) ||
      !last("\"rect" + box, rect) || !last("\"window_rect" + box, windowRect) ||
      !last("\"geometry" + box, geometry)) {
    return false;
  }
  window.id = std::stol(id[1].str());
  window.focused = focused[1].str() == "true";
  window.x = std::stoi(rect[1].str());
  window.y = std::stoi(rect[2].str());
  window.width = std::stoi(rect[3].str());
  window.height = std::stoi(rect[4].str());
  const int insideX = std::stoi(windowRect[1].str()), insideY = std::stoi(windowRect[2].str());
  const int insideWidth = std::stoi(windowRect[3].str()),
            insideHeight = std::stoi(windowRect[4].str());
  const int surfaceWidth = std::stoi(geometry[3].str()),
            surfaceHeight = std::stoi(geometry[4].str());
  // window_rect is relative to the window's own rect, hence the sum. A surface smaller than the
  // inside is centred, 600 in 800 starting 100 further in; for a larger one, 700 in 600, the
  // offset of -50 is held at 0 and the width cut to 600.
  window.surfaceX = window.x + insideX + std::max(0, (insideWidth - surfaceWidth) / 2);
  window.surfaceY = window.y + insideY + std::max(0, (insideHeight - surfaceHeight) / 2);
  window.surfaceWidth = std::min(insideWidth, surfaceWidth);
  window.surfaceHeight = std::min(insideHeight, surfaceHeight);
  return true;
}

// Focuses by id, so that no other window can match, then reads the tree until it shows the focus
// or 2 s have passed. Input sent after a true result finds the window focused.
bool FocusSwayWindow(const Compositor& compositor, const std::string& title) {
  SwayWindow w;
  if (!FindSwayWindow(compositor, title, w)) return false;
  if (SwayMsg(compositor, {"[con_id=" + std::to_string(w.id) + "]", "focus"}) != 0) return false;
  double deadline = NowMs() + 2000;
  while (NowMs() < deadline) {
    if (FindSwayWindow(compositor, title, w) && w.focused) return true;
    SleepMs(10);
  }
  return false;
}

// Returns true only after the client has reported its window shown; if that takes over 5 s, the
// client is ended again. The handle is overwritten first, so it must not hold an open window.
bool OpenWlOtherWindow(const Compositor& compositor, int width, int height, WlOtherWindow& other) {
  other = WlOtherWindow{};
  if (!ExecutableExists(WlWindowPath())) return false;
  Child window;
  if (!Spawn({.argv = {WlWindowPath(), OtherWindowTitle, std::to_string(width),
                       std::to_string(height)},
              .env = CompositorEnv(compositor),
              .out = {Stream::Pipe}},
             window)) {
    return false;
  }
  other.pid = window.pid;
  other.out = window.out;
  if (WaitWlOtherLine(other, "shown", 5000)) return true;
  CloseWlOtherWindow(other);
  return false;
}

// Reads and drops other lines until the wanted one comes, so a line passed over here cannot be
// waited for later. One deadline covers them all.
bool WaitWlOtherLine(WlOtherWindow& other, const std::string& want, int timeoutMs) {
  double deadline = NowMs() + timeoutMs;
  std::string line;
  while (other.out >= 0 && NowMs() < deadline) {
    // The cast cuts off fractions, so 0.4 ms left would become a wait of 0; the added 1 keeps it
    // positive.
    if (!ReadLine(other.out, line, static_cast<int>(deadline - NowMs()) + 1)) return false;
    if (line == want) return true;
  }
  return false;
}

void CloseWlOtherWindow(WlOtherWindow& other) {
  if (other.out >= 0) close(other.out);
  other.out = -1;
  Terminate(other.pid);
  other.pid = -1;
}

// Takes the area in screen coordinates, not relative to a window. grim wants it as "0,0 600x200"
// and writes the picture to standard output for the dash.
bool GrabScreenArea(const Compositor& compositor, int x, int y, int width, int height,
                    Image& image) {
  std::string bytes;
  std::string geometry = std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(width) +
                         "x" + std::to_string(height);
  if (RunCommand(CompositorEnv(compositor), {"grim", "-t", "ppm", "-g", geometry, "-"}, &bytes) !=
      0) {
    return false;
  }
  return DecodePpm(bytes, image);
}
