/* A burst of pointer input through XTest, timed evenly: EVENTS events over
 * DURATION_MS, each a relative motion of one pixel (alternately right and
 * left, so the pointer stays where it is) except those whose index is listed,
 * which are left clicks (button down and up). Prints "click MS" for each
 * click and "end MS" after the last event, in CLOCK_MONOTONIC milliseconds,
 * so the caller can line the clicks up with what the screen shows.
 *
 *   bb-xburst EVENTS DURATION_MS [CLICK_INDEX ...]
 */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double NowMs(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

static void SleepUntilMs(double ms) {
  struct timespec when;
  when.tv_sec = (time_t)(ms / 1000.0);
  when.tv_nsec = (long)((ms - when.tv_sec * 1000.0) * 1e6);
  if (when.tv_nsec >= 1000000000L) when.tv_nsec = 999999999L;
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, NULL) == EINTR) {
  }
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: bb-xburst EVENTS DURATION_MS [CLICK_INDEX ...]\n");
    return 2;
  }
  int events = atoi(argv[1]);
  double duration = atof(argv[2]);
  Display* display = XOpenDisplay(NULL);
  int eventBase, errorBase, major, minor;
  if (display == NULL || !XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
    fprintf(stderr, "bb-xburst: no display with the XTest extension\n");
    return 1;
  }
  char* isClick = calloc((size_t)(events > 0 ? events : 1), 1);
  for (int i = 3; i < argc; ++i) {
    int index = atoi(argv[i]);
    if (index >= 0 && index < events) isClick[index] = 1;
  }
  double start = NowMs();
  int step = 1;
  for (int i = 0; i < events; ++i) {
    SleepUntilMs(start + duration * i / events);
    if (isClick[i]) {
      XTestFakeButtonEvent(display, 1, True, CurrentTime);
      XTestFakeButtonEvent(display, 1, False, CurrentTime);
      XFlush(display);
      printf("click %.3f\n", NowMs());
    } else {
      XTestFakeRelativeMotionEvent(display, step, 0, CurrentTime);
      XFlush(display);
      step = -step;
    }
  }
  XSync(display, False);
  printf("end %.3f\n", NowMs());
  free(isClick);
  XCloseDisplay(display);
  return 0;
}
