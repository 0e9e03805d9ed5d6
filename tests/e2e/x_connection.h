// An open Xlib connection to the test's X server, for what must be quick and
// repeated: grabs of the window's client area, and XTest pointer motion.
#pragma once

#include <string>

#include "tests/e2e/image.h"

struct XConnection;  // an open Xlib connection, for fast repeated grabs
XConnection* OpenXConnection(const std::string& display);  // null on failure
void CloseXConnection(XConnection* connection);
bool GrabWindow(XConnection* connection, unsigned long window, Image& image);
// The window's whole client area as shown on the screen (alpha set to 255).
// What the screen shows at (x, y), width x height, through a connection of
// its own: unlike a grab of one window, this includes whatever other window
// lies on top.
bool GrabScreen(const std::string& display, int x, int y, int width, int height, Image& image);
bool SendRelativeMotion(XConnection* connection, int dx, int dy);  // XTest, flushed
// What a pager or a window's menu asks an EWMH window manager for: the
// window's _NET_WM_STATE fullscreen, or maximised both ways, added or removed.
bool SetFullscreen(XConnection* connection, unsigned long window, bool on);
bool SetMaximised(XConnection* connection, unsigned long window, bool on);
