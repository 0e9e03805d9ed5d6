// bb-wlwindow TITLE WIDTH HEIGHT: another Wayland client's plain white
// window, shown until this process ends. Prints "shown" once the first
// picture is committed, then "enter" and "leave" as the seat's cursor comes
// onto its window and goes off it, which tells from outside where the
// cursor is.
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include "xdg-shell-client-protocol.h"

// Connects to the compositor and shows one window of fixed size, filled with white. main does the
// setup; after that the work happens in listener callbacks run from its dispatch loop. Global
// fills the shared static pointers, so the first roundtrip must come before anything is created
// from them. An empty commit then asks for the first configure, which SurfaceConfigure answers
// with the buffer made by WhiteBuffer. Clearing running ends the loop.
static struct wl_compositor* compositor;
static struct wl_shm* shm;
static struct xdg_wm_base* wmBase;
static struct wl_seat* seat;
static struct wl_surface* surface;
static struct wl_buffer* buffer;
static int width, height, shown, running = 1;

// Answers the compositor's liveness check with the same serial; a client that stays silent may be
// treated as hung.
static void Ping(void* data, struct xdg_wm_base* base, uint32_t serial) {
  (void)data;
  xdg_wm_base_pong(base, serial);
}
static const struct xdg_wm_base_listener WmBaseListener = {.ping = Ping};

static void Global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
  (void)data;
  (void)version;
  if (strcmp(interface, wl_compositor_interface.name) == 0) {
    compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 1);
  } else if (strcmp(interface, wl_shm_interface.name) == 0) {
    shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
  } else if (strcmp(interface, xdg_wm_base_interface.name) == 0) {
    wmBase = wl_registry_bind(registry, name, &xdg_wm_base_interface, 1);
    xdg_wm_base_add_listener(wmBase, &WmBaseListener, NULL);
  } else if (strcmp(interface, wl_seat_interface.name) == 0 && !seat) {
    // The first seat announced is kept. Binding version 1 limits pointer events to the five that
    // PointerListener handles; libwayland aborts on an event whose handler is null.
    seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
  }
}
static void GlobalRemove(void* data, struct wl_registry* registry, uint32_t name) {
  (void)data;
  (void)registry;
  (void)name;
}
static const struct wl_registry_listener RegistryListener = {.global = Global,
                                                             .global_remove = GlobalRemove};

// Makes a width by height buffer in shared memory, or returns NULL when the memory cannot be had.
// At 600 x 200 the stride is 2400 bytes and the size 480000.
static struct wl_buffer* WhiteBuffer(void) {
  int stride = width * 4, size = stride * height;
  int fd = memfd_create("bb-window", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, size) != 0) return NULL;
  void* pixels = mmap(NULL, (size_t)size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (pixels == MAP_FAILED) return NULL;
  // All bits set is white in XRGB8888, where the top byte is ignored.
  memset(pixels, 0xFF, (size_t)size);
  munmap(pixels, (size_t)size);
  struct wl_shm_pool* pool = wl_shm_create_pool(shm, fd, size);
  struct wl_buffer* b =
      wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
  // The buffer keeps the pool's memory alive on the compositor's side, so the pool and the
  // descriptor can both go now.
  wl_shm_pool_destroy(pool);
  close(fd);
  return b;
}

static void SurfaceConfigure(void* data, struct xdg_surface* xdgSurface, uint32_t serial) {
  (void)data;
  // The ack must come before the commit that answers this configure.
  xdg_surface_ack_configure(xdgSurface, serial);
  // Later configures reuse the one buffer, as width and height stay fixed after startup.
  if (!buffer) buffer = WhiteBuffer();
  if (!buffer) {
    running = 0;
    return;
  }
  wl_surface_attach(surface, buffer, 0, 0);
  wl_surface_damage(surface, 0, 0, width, height);
  wl_surface_commit(surface);
  if (!shown) printf("shown\n");
  shown = 1;
}
static const struct xdg_surface_listener SurfaceListener = {.configure = SurfaceConfigure};

// The suggested size is ignored: the buffer keeps the size given on the command line.
static void ToplevelConfigure(void* data, struct xdg_toplevel* toplevel, int32_t w, int32_t h,
                              struct wl_array* states) {
  (void)data;
  (void)toplevel;
  (void)w;
  (void)h;
  (void)states;
}
static void ToplevelClose(void* data, struct xdg_toplevel* toplevel) {
  (void)data;
  (void)toplevel;
}
static const struct xdg_toplevel_listener ToplevelListener = {.configure = ToplevelConfigure,
                                                              .close = ToplevelClose};

static void Enter(void* data, struct wl_pointer* p, uint32_t serial, struct wl_surface* s,
                  wl_fixed_t x, wl_fixed_t y) {
  (void)data, (void)p, (void)serial, (void)s, (void)x, (void)y;
  printf("enter\n");
}
static void Leave(void* data, struct wl_pointer* p, uint32_t serial, struct wl_surface* s) {
  (void)data, (void)p, (void)serial, (void)s;
  printf("leave\n");
}
static void Motion(void* data, struct wl_pointer* p, uint32_t time, wl_fixed_t x, wl_fixed_t y) {
  (void)data, (void)p, (void)time, (void)x, (void)y;
}
static void Button(void* data, struct wl_pointer* p, uint32_t serial, uint32_t time,
                   uint32_t button, uint32_t state) {
  (void)data, (void)p, (void)serial, (void)time, (void)button, (void)state;
}
static void Axis(void* data, struct wl_pointer* p, uint32_t time, uint32_t axis, wl_fixed_t v) {
  (void)data, (void)p, (void)time, (void)axis, (void)v;
}
static const struct wl_pointer_listener PointerListener = {
    .enter = Enter, .leave = Leave, .motion = Motion, .button = Button, .axis = Axis};

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: bb-wlwindow TITLE WIDTH HEIGHT\n");
    return 2;
  }
  width = atoi(argv[2]);
  height = atoi(argv[3]);
  // atoi gives 0 for text that is no number, so such arguments are turned away here too.
  if (width <= 0 || height <= 0) return 2;
  // Line buffering lets a reader on a pipe see each word as it is printed, not when a block fills.
  setvbuf(stdout, NULL, _IOLBF, 0);
  struct wl_display* display = wl_display_connect(NULL);
  if (!display) {
    fprintf(stderr, "bb-wlwindow: no compositor\n");
    return 1;
  }
  struct wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &RegistryListener, NULL);
  // Returns once Global has seen the initial announcements, so a pointer still null below means
  // the compositor does not offer that interface.
  wl_display_roundtrip(display);
  if (!compositor || !shm || !wmBase) {
    fprintf(stderr, "bb-wlwindow: the compositor lacks a shell or shared memory\n");
    return 1;
  }
  if (seat) wl_pointer_add_listener(wl_seat_get_pointer(seat), &PointerListener, NULL);
  surface = wl_compositor_create_surface(compositor);
  struct xdg_surface* xdgSurface = xdg_wm_base_get_xdg_surface(wmBase, surface);
  xdg_surface_add_listener(xdgSurface, &SurfaceListener, NULL);
  struct xdg_toplevel* toplevel = xdg_surface_get_toplevel(xdgSurface);
  xdg_toplevel_add_listener(toplevel, &ToplevelListener, NULL);
  xdg_toplevel_set_title(toplevel, argv[1]);
  xdg_toplevel_set_min_size(toplevel, width, height);
  xdg_toplevel_set_max_size(toplevel, width, height);
  // Committed without a buffer to get the first configure; attaching one before that is a protocol
  // error.
  wl_surface_commit(surface);
  while (running && wl_display_dispatch(display) >= 0) {
  }
  return 0;
}
