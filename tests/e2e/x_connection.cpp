/*
 * Grabs pixels from an X server as RGBA and sends it pointer motion and window state requests. A
 * caller opens one XConnection, passes it to the calls and closes it; GrabScreen instead connects
 * for itself on each call. Both grabs hand their XImage to TakeImage, which converts and frees it.
 */
#include "tests/e2e/x_connection.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstddef>
#include <cstdint>

struct XConnection {
  Display* display;
};

XConnection* OpenXConnection(const std::string& display) {
  Display* d = XOpenDisplay(display.c_str());
  return d ? new XConnection{d} : nullptr;
}

// Null is accepted, so a failed OpenXConnection needs no check before this.
void CloseXConnection(XConnection* connection) {
  if (!connection) return;
  XCloseDisplay(connection->display);
  delete connection;
}

namespace {

// Counts the zero bits below the mask's lowest set bit: 0xff0000 gives 16, 0xff gives 0. An empty
// mask gives 0 instead of looping forever.
int ShiftOf(unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// Xlib's default handler ends the process on an error; with this one the failed call returns
// instead.
int IgnoreXError(Display*, XErrorEvent*) {
  return 0;
}

// `shot` as RGBA with alpha 255, destroyed; false when there is none.
bool TakeImage(XImage* shot, Image& image) {
  if (!shot) return false;
  image.width = shot->width;
  image.height = shot->height;
  image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
  int rs = ShiftOf(shot->red_mask), gs = ShiftOf(shot->green_mask), bs = ShiftOf(shot->blue_mask);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      unsigned long p = XGetPixel(shot, x, y);
      // Rows follow each other without padding, 4 bytes a pixel: (2, 1) in a width of 10 starts at
      // (10 + 2) * 4 = 48.
      std::uint8_t* out = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
      out[0] = static_cast<std::uint8_t>((p & shot->red_mask) >> rs);
      out[1] = static_cast<std::uint8_t>((p & shot->green_mask) >> gs);
      out[2] = static_cast<std::uint8_t>((p & shot->blue_mask) >> bs);
      out[3] = 255;
    }
  }
  XDestroyImage(shot);
  return true;
}

}  // namespace

bool GrabWindow(XConnection* connection, unsigned long window, Image& image) {
  if (!connection) return false;
  Display* d = connection->display;
  auto previous = XSetErrorHandler(IgnoreXError);  // the window may be gone
  XWindowAttributes attributes;
  XImage* shot = nullptr;
  if (XGetWindowAttributes(d, window, &attributes)) {
    shot = XGetImage(d, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  }
  // The handler is process-wide: errors still on their way must arrive before the previous one is
  // put back.
  XSync(d, False);
  XSetErrorHandler(previous);
  return TakeImage(shot, image);
}

bool GrabScreen(const std::string& display, int x, int y, int width, int height, Image& image) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  XImage* shot = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width),
                           static_cast<unsigned>(height), AllPlanes, ZPixmap);
  // The XImage lies in this process's memory, so it outlives the connection.
  XCloseDisplay(d);
  return TakeImage(shot, image);
}

bool SendRelativeMotion(XConnection* connection, int dx, int dy) {
  if (!connection) return false;
  Display* d = connection->display;
  // The last argument is a delay, here none. The result says that the request was made, not that
  // the pointer has moved.
  bool sent = XTestFakeRelativeMotionEvent(d, dx, dy, CurrentTime) != 0;
  XFlush(d);
  return sent;
}

namespace {

bool ChangeWindowState(XConnection* connection, unsigned long window, const char* first,
                       const char* second, bool on) {
  if (!connection) return false;
  Display* d = connection->display;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = on ? 1 : 0;  // _NET_WM_STATE_ADD, _NET_WM_STATE_REMOVE
  event.xclient.data.l[1] = static_cast<long>(XInternAtom(d, first, False));
  event.xclient.data.l[2] = second ? static_cast<long>(XInternAtom(d, second, False)) : 0;
  event.xclient.data.l[3] = 1;  // from an application
  // Sent to the root with these masks, the message reaches the window manager, which decides; the
  // state may change only after this returns.
  const bool sent = XSendEvent(d, DefaultRootWindow(d), False,
                               SubstructureRedirectMask | SubstructureNotifyMask, &event) != 0;
  XSync(d, False);
  return sent;
}

}  // namespace

bool SetFullscreen(XConnection* connection, unsigned long window, bool on) {
  return ChangeWindowState(connection, window, "_NET_WM_STATE_FULLSCREEN", nullptr, on);
}

bool SetMaximised(XConnection* connection, unsigned long window, bool on) {
  return ChangeWindowState(connection, window, "_NET_WM_STATE_MAXIMIZED_VERT",
                           "_NET_WM_STATE_MAXIMIZED_HORZ", on);
}
