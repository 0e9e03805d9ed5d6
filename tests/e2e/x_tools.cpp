/*
 * Drives and inspects an X display by running command-line tools, with RunTool pointing each at
 * the given display. Success is judged by exit status; lookups also parse the tool's printed text.
 * The two waiting functions poll, so they try at least once even with a timeout of 0.
 */
#include "tests/e2e/x_tools.h"

#include <cstdlib>
#include <regex>

#include "tests/e2e/process.h"

#ifndef BB_XCLOSE_PATH
#define BB_XCLOSE_PATH "bb-xclose"
#endif

std::string XClosePath() {
  return EnvOr("BB_XCLOSE", BB_XCLOSE_PATH);
}

int RunTool(const std::string& display, const std::vector<std::string>& argv,
            std::string* outText) {
  return RunCommand({"DISPLAY=" + display}, argv, outText);
}

unsigned long FindWindowByTitle(const std::string& display, const std::string& titleRegex,
                                int timeoutMs) {
  double deadline = NowMs() + timeoutMs;
  do {
    std::string out;
    if (RunTool(display, {"xdotool", "search", "--name", titleRegex}, &out) == 0) {
      // Several matches print one id per line; strtoul stops at the first newline, so the first
      // match wins. Empty output parses as 0 and counts as not found.
      unsigned long id = std::strtoul(out.c_str(), nullptr, 10);
      if (id != 0) return id;
    }
    SleepMs(50);
  } while (NowMs() < deadline);
  return 0;
}

bool KeyDown(const std::string& display, const std::string& key) {
  return RunTool(display, {"xdotool", "keydown", key}) == 0;
}

bool KeyUp(const std::string& display, const std::string& key) {
  return RunTool(display, {"xdotool", "keyup", key}) == 0;
}

bool HoldKey(const std::string& display, const std::string& key, int holdMs) {
  bool down = KeyDown(display, key);
  SleepMs(holdMs);
  // Released even when the press reported failure, so that a key is not left down.
  bool up = KeyUp(display, key);
  return down && up;
}

bool MovePointerBy(const std::string& display, int dx, int dy) {
  // The "--" ends option parsing, so a negative distance such as -45 is not taken for an option.
  return RunTool(display, {"xdotool", "mousemove_relative", "--", std::to_string(dx),
                           std::to_string(dy)}) == 0;
}

bool ClickLeft(const std::string& display) {
  return RunTool(display, {"xdotool", "click", "1"}) == 0;
}

bool WaitForPointerHeld(const std::string& display, bool held, int timeoutMs) {
  double deadline = NowMs() + timeoutMs;
  for (;;) {
    std::string where;
    // Each try sends the cursor out again before reading it, since the mode may have changed
    // meanwhile. Stopping at (599, 199), the last pixel of a 600 x 200 window, means held. A
    // failed command counts as neither state and is retried.
    if (RunTool(display, {"xdotool", "mousemove", "900", "600"}) == 0 &&
        RunTool(display, {"xdotool", "getmouselocation"}, &where) == 0 &&
        (where.find("x:599 y:199 ") != std::string::npos) == held) {
      return true;
    }
    if (NowMs() >= deadline) return false;
    SleepMs(20);
  }
}

bool SendCloseRequest(const std::string& display, unsigned long window) {
  return RunTool(display, {XClosePath(), std::to_string(window)}) == 0;
}

bool QueryWindow(const std::string& display, unsigned long window, WindowInfo& info) {
  std::string out;
  if (RunTool(display, {"xwininfo", "-id", std::to_string(window)}, &out) != 0) return false;
  info = WindowInfo{};
  auto first = out.find('"');
  // The title ends at a quote followed by a newline, so quotes inside it survive: "say "hi"" gives
  // say "hi".
  auto last = out.find("\"\n", first == std::string::npos ? 0 : first + 1);
  if (first != std::string::npos && last != std::string::npos) {
    info.title = out.substr(first + 1, last - first - 1);
  }
  // Reads the integer after a label that starts a line, or gives -1 when there is none, for width
  // and height too.
  auto field = [&out](const char* label) {
    std::smatch m;
    std::regex re(std::string("\\n\\s*") + label + ":\\s*(-?[0-9]+)");
    return std::regex_search(out, m, re) ? std::stoi(m[1].str()) : -1;
  };
  info.x = field("Absolute upper-left X");
  info.y = field("Absolute upper-left Y");
  info.width = field("Width");
  info.height = field("Height");
  return true;
}
