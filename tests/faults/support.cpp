#include "tests/faults/support.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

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
  std::snprintf(rgb, sizeof rgb, "#%06X", static_cast<unsigned>(colour & 0xFFFFFF));
  if (!StartProgram(other.client, XWindowPath(),
                    {"DISPLAY=" + display, "BB_XWINDOW_GEOMETRY=" + geometry.str(),
                     std::string("BB_XWINDOW_COLOUR=") + rgb})) {
    return false;
  }
  // Found only once it is viewable, so whatever comes next sees it on screen.
  double deadline = NowMs() + 5000;
  while (NowMs() < deadline && ProgramAlive(other.client)) {
    std::string out;
    if (RunTool(display, {"xdotool", "search", "--onlyvisible", "--name", "^bb-xwindow$"}, &out) ==
        0) {
      other.window = std::strtoul(out.c_str(), nullptr, 10);
      if (other.window != 0) return true;
    }
    SleepMs(20);
  }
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
  while (lines >> word >> at) {
    if (word == "click") burst.clicks.push_back(at);
    if (word == "end") {
      burst.end = at;
      ended = true;
    }
  }
  return ended && burst.clicks.size() == clickIndices.size();
}

int PixelsOfColour(const Image& image, const Box& area, std::uint32_t colour) {
  const int r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
  int count = 0;
  for (int y = area.y0; y < area.y1 && y < image.height; ++y) {
    for (int x = area.x0; x < area.x1 && x < image.width; ++x) {
      const std::uint8_t* p = PixelAt(image, x, y);
      if (p[0] == r && p[1] == g && p[2] == b) ++count;
    }
  }
  return count;
}

namespace {

int LowestBit(unsigned long mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

}  // namespace

bool GrabScreen(const std::string& display, int x, int y, int width, int height, Image& image) {
  Display* connection = XOpenDisplay(display.c_str());
  if (connection == nullptr) return false;
  XImage* shot =
      XGetImage(connection, DefaultRootWindow(connection), x, y, static_cast<unsigned>(width),
                static_cast<unsigned>(height), AllPlanes, ZPixmap);
  bool ok = shot != nullptr;
  if (ok) {
    image.width = width;
    image.height = height;
    image.rgba.assign(static_cast<std::size_t>(width) * height * 4, 255);
    int rs = LowestBit(shot->red_mask), gs = LowestBit(shot->green_mask),
        bs = LowestBit(shot->blue_mask);
    for (int row = 0; row < height; ++row) {
      for (int column = 0; column < width; ++column) {
        unsigned long p = XGetPixel(shot, column, row);
        std::uint8_t* out = &image.rgba[(static_cast<std::size_t>(row) * width + column) * 4];
        out[0] = static_cast<std::uint8_t>((p & shot->red_mask) >> rs);
        out[1] = static_cast<std::uint8_t>((p & shot->green_mask) >> gs);
        out[2] = static_cast<std::uint8_t>((p & shot->blue_mask) >> bs);
      }
    }
    XDestroyImage(shot);
  }
  XCloseDisplay(connection);
  return ok;
}
