/*
 * Puts a second X client's window on the display, moves the focus, runs input bursts and counts
 * pixels of a colour in a grabbed image. The window and the bursts come from helper programs run
 * as separate processes, and xdotool finds and focuses windows. An OtherWindow holds the client
 * and its window id from a successful open until it is closed.
 */
#include "tests/faults/support.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>

std::string XWindowPath() {
  return BB_XWINDOW_PATH;
}
std::string XBurstPath() {
  return BB_XBURST_PATH;
}
bool OpenOtherWindow(const std::string& display, int x, int y, int width, int height,
                     OtherWindow& other, std::uint32_t colour) {
  std::ostringstream geometry;
  geometry << x << ' ' << y << ' ' << width << ' ' << height;
  char rgb[16];
  // Masked to 24 bits, so at most six digits follow the '#': 0xFF00FF becomes "#FF00FF".
  std::snprintf(rgb, sizeof rgb, "#%06X", static_cast<unsigned>(colour & 0xFFFFFF));
  if (!StartProgram(other.client, XWindowPath(),
                    {"DISPLAY=" + display, "BB_XWINDOW_GEOMETRY=" + geometry.str(),
                     std::string("BB_XWINDOW_COLOUR=") + rgb})) {
    return false;
  }
  // Found only once it is viewable, so whatever comes next sees it on screen.
  double deadline = NowMs() + 5000;
  // Gives up early when the client has died, since its window can no longer appear.
  while (NowMs() < deadline && ProgramAlive(other.client)) {
    std::string out;
    if (RunTool(display, {"xdotool", "search", "--onlyvisible", "--name", "^bb-xwindow$"}, &out) ==
        0) {
      other.window = std::strtoul(out.c_str(), nullptr, 10);
      // Zero means that no id was read from the output, so the search goes on.
      if (other.window != 0) return true;
    }
    SleepMs(20);
  }
  // Stops a client whose window never showed, so a failed open leaves none running.
  CloseOtherWindow(other);
  return false;
}

void CloseOtherWindow(OtherWindow& other) {
  StopProgram(other.client);
  other.window = 0;
}

bool FocusWindow(const std::string& display, unsigned long window) {
  return RunTool(display, {"xdotool", "windowfocus", "--sync", std::to_string(window)}) == 0;
}

bool RunBurst(const std::string& display, int events, int durationMs,
              const std::vector<int>& clickIndices, Burst& burst) {
  std::vector<std::string> argv = {XBurstPath(), std::to_string(events),
                                   std::to_string(durationMs)};
  for (int index : clickIndices) argv.push_back(std::to_string(index));
  std::string out;
  if (RunTool(display, argv, &out) != 0) return false;
  burst = Burst{};
  std::istringstream lines(out);
  std::string word;
  double at = 0.0;
  bool ended = false;
  // Reads pairs of a word and a time, and stops at the first that does not parse.
  while (lines >> word >> at) {
    if (word == "click") burst.clicks.push_back(at);
    if (word == "end") {
      burst.end = at;
      ended = true;
    }
  }
  // A burst counts only with its end time and one click time for each index asked for.
  return ended && burst.clicks.size() == clickIndices.size();
}

int PixelsOfColour(const Image& image, const Box& area, std::uint32_t colour) {
  const int r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
  int count = 0;
  // Clipped to the image on the right and below only, so the area must not start at negative
  // coordinates.
  for (int y = area.y0; y < area.y1 && y < image.height; ++y) {
    for (int x = area.x0; x < area.x1 && x < image.width; ++x) {
      const std::uint8_t* p = PixelAt(image, x, y);
      if (p[0] == r && p[1] == g && p[2] == b) ++count;
    }
  }
  return count;
}
