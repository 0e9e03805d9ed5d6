/* Preloaded into the program by the fault tests: makes the X server refuse
 * Mesa's shared-memory image puts, the requests that present a frame on
 * Xvfb, a given number of times in a row. The test writes that number into
 * the file BB_REFUSE_FILE names; the shim takes it (and removes the file)
 * at the next put, sends that many puts with a source one column wider than
 * the image (which the server answers with BadValue, as it answered a copy
 * of a window grown past Mesa's image), then writes BB_REFUSE_FILE.done. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

typedef Bool (*PutImage)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned int,
                         unsigned int, Bool);

static int left = 0;
static int taken = 0;

static void TakeOrder(const char* path) {
  FILE* file = fopen(path, "r");
  if (file == NULL) return;
  if (fscanf(file, "%d", &left) != 1) left = 0;
  fclose(file);
  unlink(path);
  taken = left > 0;
}

static void Done(const char* path) {
  char done[512];
  snprintf(done, sizeof done, "%s.done", path);
  FILE* file = fopen(done, "w");
  if (file != NULL) fclose(file);
  taken = 0;
}

Bool XShmPutImage(Display* display, Drawable drawable, GC gc, XImage* image, int srcX, int srcY,
                  int dstX, int dstY, unsigned int width, unsigned int height, Bool sendEvent) {
  static PutImage real = NULL;
  if (real == NULL) real = (PutImage)dlsym(RTLD_NEXT, "XShmPutImage");
  const char* path = getenv("BB_REFUSE_FILE");
  if (path != NULL && left == 0 && access(path, F_OK) == 0) TakeOrder(path);
  if (left > 0) {
    --left;
    srcX = 0;
    width = (unsigned int)image->width + 1;
  } else if (taken) {
    Done(path);
  }
  return real(display, drawable, gc, image, srcX, srcY, dstX, dstY, width, height, sendEvent);
}
