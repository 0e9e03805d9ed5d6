// bb-wlinput: one virtual pointer and one virtual keyboard on a wlroots
// compositor's seat, held for as long as this runs, driven by lines on
// standard input:
//   move DX DY          relative motion (one pointer frame)
//   abs X Y W H         the cursor to (X, Y) of a W x H extent
//   button CODE 0|1     a pointer button (evdev code, 272 is the left one)
//   key CODE 0|1        a key (evdev code, 1 is Escape)
// Each line is answered with "ok" once the compositor has taken it (a
// round trip), or "error" when the line makes no sense. "ready" is printed
// once both devices exist. A seat with no input device at all makes the
// compositor's own tools and SDL misbehave, which is why this is held for a
// whole test rather than started per event.
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

static struct wl_seat* seat;
static struct zwlr_virtual_pointer_manager_v1* pointerManager;
static struct zwp_virtual_keyboard_manager_v1* keyboardManager;

static void Global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
  (void)data;
  (void)version;
  if (strcmp(interface, wl_seat_interface.name) == 0 && !seat) {
    seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
  } else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
    pointerManager =
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
  } else if (strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
    keyboardManager =
        wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1);
  }
}

static void GlobalRemove(void* data, struct wl_registry* registry, uint32_t name) {
  (void)data;
  (void)registry;
  (void)name;
}

static const struct wl_registry_listener RegistryListener = {.global = Global,
                                                             .global_remove = GlobalRemove};

static uint32_t NowMs(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (uint32_t)(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

// A US keymap for the virtual keyboard, handed over in a sealed memory file.
static int SendKeymap(struct zwp_virtual_keyboard_v1* keyboard) {
  struct xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (!context) return 0;
  struct xkb_rule_names names = {"evdev", "pc105", "us", "", ""};
  struct xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, 0);
  char* text = keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : NULL;
  int ok = 0;
  if (text) {
    size_t size = strlen(text) + 1;
    int fd = memfd_create("bb-keymap", MFD_CLOEXEC);
    if (fd >= 0 && write(fd, text, size) == (ssize_t)size) {
      zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                     (uint32_t)size);
      ok = 1;
    }
    if (fd >= 0) close(fd);
    free(text);
  }
  xkb_keymap_unref(keymap);
  xkb_context_unref(context);
  return ok;
}

int main(void) {
  struct wl_display* display = wl_display_connect(NULL);
  if (!display) {
    fprintf(stderr, "bb-wlinput: no compositor\n");
    return 1;
  }
  struct wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &RegistryListener, NULL);
  wl_display_roundtrip(display);
  if (!seat || !pointerManager || !keyboardManager) {
    fprintf(stderr, "bb-wlinput: the compositor offers no seat or no virtual input\n");
    return 1;
  }
  struct zwlr_virtual_pointer_v1* pointer =
      zwlr_virtual_pointer_manager_v1_create_virtual_pointer(pointerManager, seat);
  struct zwp_virtual_keyboard_v1* keyboard =
      zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboardManager, seat);
  if (!SendKeymap(keyboard)) {
    fprintf(stderr, "bb-wlinput: no keymap\n");
    return 1;
  }
  if (wl_display_roundtrip(display) < 0) return 1;
  setvbuf(stdout, NULL, _IOLBF, 0);
  printf("ready\n");

  char line[256];
  while (fgets(line, sizeof line, stdin)) {
    int a, b, c, d;
    int done = 1;
    if (sscanf(line, "move %d %d", &a, &b) == 2) {
      zwlr_virtual_pointer_v1_motion(pointer, NowMs(), wl_fixed_from_int(a), wl_fixed_from_int(b));
      zwlr_virtual_pointer_v1_frame(pointer);
    } else if (sscanf(line, "abs %d %d %d %d", &a, &b, &c, &d) == 4 && a >= 0 && b >= 0 && c > 0 &&
               d > 0) {
      zwlr_virtual_pointer_v1_motion_absolute(pointer, NowMs(), (uint32_t)a, (uint32_t)b,
                                              (uint32_t)c, (uint32_t)d);
      zwlr_virtual_pointer_v1_frame(pointer);
    } else if (sscanf(line, "button %d %d", &a, &b) == 2 && a >= 0) {
      zwlr_virtual_pointer_v1_button(
          pointer, NowMs(), (uint32_t)a,
          b ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
      zwlr_virtual_pointer_v1_frame(pointer);
    } else if (sscanf(line, "key %d %d", &a, &b) == 2 && a >= 0) {
      zwp_virtual_keyboard_v1_key(
          keyboard, NowMs(), (uint32_t)a,
          b ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    } else {
      done = 0;
    }
    if (wl_display_roundtrip(display) < 0) return 1;
    printf(done ? "ok\n" : "error\n");
  }
  zwlr_virtual_pointer_v1_destroy(pointer);
  zwp_virtual_keyboard_v1_destroy(keyboard);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return 0;
}
