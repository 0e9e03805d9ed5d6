/* Another X client's window, for the fault tests: a plain window at a given
 * place and size, white or BB_XWINDOW_COLOUR ("#RRGGBB"), mapped at once.
 * Prints its id (decimal) once it is mapped, then stays until it is ended by
 * its pid; the X server repaints it from its background, so it needs no
 * drawing of its own.
 *
 *   bb-xwindow X Y WIDTH HEIGHT
 *   BB_XWINDOW_GEOMETRY="X Y WIDTH HEIGHT" bb-xwindow
 * (the second form for launchers that pass no arguments).
 */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  int geometry[4];
  const char* fromEnv = getenv("BB_XWINDOW_GEOMETRY");
  if (argc == 5) {
    for (int i = 0; i < 4; ++i) geometry[i] = atoi(argv[i + 1]);
  } else if (argc != 1 || fromEnv == NULL ||
             sscanf(fromEnv, "%d %d %d %d", &geometry[0], &geometry[1], &geometry[2],
                    &geometry[3]) != 4) {
    fprintf(stderr, "usage: bb-xwindow X Y WIDTH HEIGHT\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "bb-xwindow: cannot open the display\n");
    return 1;
  }
  int screen = DefaultScreen(display);
  unsigned long background = WhitePixel(display, screen);
  const char* colourName = getenv("BB_XWINDOW_COLOUR");
  if (colourName != NULL) {
    XColor colour;
    Colormap map = DefaultColormap(display, screen);
    if (!XParseColor(display, map, colourName, &colour) || !XAllocColor(display, map, &colour)) {
      fprintf(stderr, "bb-xwindow: no colour %s\n", colourName);
      return 1;
    }
    background = colour.pixel;
  }
  Window window = XCreateSimpleWindow(display, RootWindow(display, screen), geometry[0],
                                      geometry[1], (unsigned)geometry[2], (unsigned)geometry[3], 0,
                                      BlackPixel(display, screen), background);
  XStoreName(display, window, "bb-xwindow");
  XSelectInput(display, window, StructureNotifyMask | ExposureMask);
  XMapRaised(display, window);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify) break;
  }
  XSync(display, False);
  printf("%lu\n", (unsigned long)window);
  fflush(stdout);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
  }
}
