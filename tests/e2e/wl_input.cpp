/*
 * Turns key names and clicks into text lines for bb-wlinput and waits for its answer to each
 * before going on. Callers therefore know the compositor has processed one event before the next
 * is sent, and the answers stay in step with the lines.
 */
#include "tests/e2e/wl_input.h"

#include <unistd.h>

#include "tests/e2e/process.h"

bool SendInput(Compositor& compositor, const std::string& line) {
  if (compositor.inputIn < 0) return false;
  std::string text = line + "\n";
  if (write(compositor.inputIn, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    return false;
  }
  std::string answer;
  return ReadLine(compositor.inputOut, answer, 5000) && answer == "ok";
}

namespace {

// evdev codes of the keys the tests press on Wayland.
struct KeyCodeRow {
  const char* name;
  int code;
};
constexpr KeyCodeRow EvdevKeys[] = {
    {"Escape", 1}, {"Tab", 15}, {"Return", 28}, {"Shift_L", 42}, {"Shift_R", 54}, {"space", 57},
    {"q", 16},     {"w", 17},   {"e", 18},      {"r", 19},       {"t", 20},       {"y", 21},
    {"u", 22},     {"i", 23},   {"o", 24},      {"p", 25},       {"a", 30},       {"s", 31},
    {"d", 32},     {"f", 33},   {"g", 34},      {"h", 35},       {"j", 36},       {"k", 37},
    {"l", 38},     {"z", 44},   {"x", 45},      {"c", 46},       {"v", 47},       {"b", 48},
    {"n", 49},     {"m", 50},
};

int EvdevKeyOf(const std::string& name) {
  for (const KeyCodeRow& row : EvdevKeys) {
    if (name == row.name) return row.code;
  }
  return -1;
}

constexpr int EvdevLeftButton = 272;

}  // namespace

// An unknown name gives -1 and stops before anything is sent. "space" going down becomes "key 57
// 1", going up "key 57 0".
bool SendWlKey(Compositor& compositor, const std::string& key, bool down) {
  int code = EvdevKeyOf(key);
  return code >= 0 && SendInput(compositor, "key " + std::to_string(code) + (down ? " 1" : " 0"));
}

bool SendWlClick(Compositor& compositor) {
  std::string button = "button " + std::to_string(EvdevLeftButton);
  bool down = SendInput(compositor, button + " 1");
  // Sent even when the press reported failure, so that a press which did arrive is not left held.
  bool up = SendInput(compositor, button + " 0");
  return down && up;
}
