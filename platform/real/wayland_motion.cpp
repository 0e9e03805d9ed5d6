// The pointer's motion on Wayland, from the compositor's relative-pointer
// events alone.
//
// SDL's Wayland driver turns every absolute pointer position the compositor
// sends into motion too, relative mode or not: one taken away from the
// pointer's own accumulated place. A compositor sends such positions with no
// input at all, whenever the surface moves under its cursor (sway on a
// resize, a move to another output, a change of scale), and the arrow would
// jump. So the motion is read here, on a pointer and relative pointer of our
// own on the seat (a compositor sends relative motion to every relative
// pointer of the client with the pointer's focus), on an event queue of our
// own, and SDL's motion counts are not used on Wayland.
#include <wayland-client.h>

#include <cmath>
#include <cstring>

#include "platform/real/sdl.h"
#include "relative-pointer-unstable-v1-client-protocol.h"

namespace platform_internal {
namespace {

struct Motion {
  wl_display* display = nullptr;
  wl_event_queue* queue = nullptr;
  wl_registry* registry = nullptr;
  wl_seat* seat = nullptr;  // the first one announced
  zwp_relative_pointer_manager_v1* manager = nullptr;
  wl_pointer* pointer = nullptr;  // while the seat has one
  zwp_relative_pointer_v1* relative = nullptr;
  double dx = 0, dy = 0;  // unaccelerated, not taken yet (fractions carried)
};
// Motion{} by WatchWaylandMotion and UnwatchWaylandMotion.
Motion motion;

void OnRelativeMotion(void*, zwp_relative_pointer_v1*, std::uint32_t, std::uint32_t, wl_fixed_t,
                      wl_fixed_t, wl_fixed_t dxUnaccelerated, wl_fixed_t dyUnaccelerated) {
  // Unaccelerated, as SDL's relative mode counts it: one count, one pixel.
  motion.dx += wl_fixed_to_double(dxUnaccelerated);
  motion.dy += wl_fixed_to_double(dyUnaccelerated);
}
const zwp_relative_pointer_v1_listener RelativeListener = {OnRelativeMotion};

void ReleasePointer() {
  if (motion.relative != nullptr) zwp_relative_pointer_v1_destroy(motion.relative);
  if (motion.pointer != nullptr) {
    if (wl_pointer_get_version(motion.pointer) >= WL_POINTER_RELEASE_SINCE_VERSION) {
      wl_pointer_release(motion.pointer);
    } else {
      wl_pointer_destroy(motion.pointer);
    }
  }
  motion.relative = nullptr;
  motion.pointer = nullptr;
}

void OnCapabilities(void*, wl_seat* seat, std::uint32_t capabilities) {
  const bool hasPointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  if (!hasPointer) {
    ReleasePointer();
  } else if (motion.pointer == nullptr && motion.manager != nullptr) {
    // Its own events (enter, leave, positions, buttons) have no listener:
    // dropped unread.
    motion.pointer = wl_seat_get_pointer(seat);
    motion.relative =
        zwp_relative_pointer_manager_v1_get_relative_pointer(motion.manager, motion.pointer);
    zwp_relative_pointer_v1_add_listener(motion.relative, &RelativeListener, nullptr);
  }
}
void OnSeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener SeatListener = {OnCapabilities, OnSeatName};

void OnGlobal(void*, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && motion.seat == nullptr) {
    motion.seat = static_cast<wl_seat*>(
        wl_registry_bind(registry, name, &wl_seat_interface, version < 5 ? version : 5));
    wl_seat_add_listener(motion.seat, &SeatListener, nullptr);
  } else if (std::strcmp(interface, zwp_relative_pointer_manager_v1_interface.name) == 0 &&
             motion.manager == nullptr) {
    motion.manager = static_cast<zwp_relative_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_relative_pointer_manager_v1_interface, 1));
  }
}
void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener RegistryListener = {OnGlobal, OnGlobalRemove};

}  // namespace

void WatchWaylandMotion(wl_display* display) {
  motion = Motion{};
  motion.queue = wl_display_create_queue(display);
  auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
  if (motion.queue == nullptr || wrapper == nullptr) {
    if (wrapper != nullptr) wl_proxy_wrapper_destroy(wrapper);
    UnwatchWaylandMotion();
    return;
  }
  motion.display = display;
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), motion.queue);
  motion.registry = wl_display_get_registry(wrapper);
  wl_proxy_wrapper_destroy(wrapper);
  wl_registry_add_listener(motion.registry, &RegistryListener, nullptr);
  // The globals, then the seat's capabilities, which make the pointer.
  wl_display_roundtrip_queue(display, motion.queue);
  wl_display_roundtrip_queue(display, motion.queue);
  if (motion.manager == nullptr) UnwatchWaylandMotion();
}

void UnwatchWaylandMotion() {
  ReleasePointer();
  if (motion.manager != nullptr) zwp_relative_pointer_manager_v1_destroy(motion.manager);
  if (motion.seat != nullptr) wl_seat_destroy(motion.seat);
  if (motion.registry != nullptr) wl_registry_destroy(motion.registry);
  if (motion.queue != nullptr) wl_event_queue_destroy(motion.queue);
  motion = Motion{};
}

bool TakeWaylandMotion(int& dx, int& dy) {
  dx = dy = 0;
  if (motion.display == nullptr) return false;
  // SDL's pump has read whatever arrived, our queue's share included.
  if (wl_display_get_error(motion.display) == 0) {
    wl_display_dispatch_queue_pending(motion.display, motion.queue);
  }
  const double wholeX = std::trunc(motion.dx), wholeY = std::trunc(motion.dy);
  motion.dx -= wholeX;
  motion.dy -= wholeY;
  dx = static_cast<int>(wholeX);
  dy = static_cast<int>(wholeY);
  return true;
}

}  // namespace platform_internal
