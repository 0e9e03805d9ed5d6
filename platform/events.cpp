// The platform's own queue of window messages, drained one per frame.
//
// The frame loop takes one event per pass, so a burst of pointer motion must
// not push a click many passes back: consecutive motion messages collapse
// into one, and when the ring is full plain messages (motion, other) give way
// to the ones that carry an event.
#include <cstddef>

#include "platform/internal.h"

using namespace platform_internal;

namespace {

constexpr std::size_t Capacity = MessageCapacity;

bool IsPlain(WindowMessage m) {
  return m == WindowMessage::Motion || m == WindowMessage::Other;
}

WindowMessage& At(MessageRing& ring, std::size_t i) {
  return ring.items[(ring.head + i) % Capacity];
}

// Removes the oldest plain message, closing the gap; false when there is none.
bool DropOldestPlain(MessageRing& ring) {
  for (std::size_t i = 0; i < ring.count; ++i) {
    if (!IsPlain(At(ring, i))) continue;
    for (std::size_t j = i; j + 1 < ring.count; ++j) At(ring, j) = At(ring, j + 1);
    --ring.count;
    return true;
  }
  return false;
}

}  // namespace

namespace platform_internal {

void PushMessage(WindowMessage message) {
  MessageRing& ring = PlatformRecord().messages;
  if (message == WindowMessage::Motion && ring.count > 0 &&
      At(ring, ring.count - 1) == WindowMessage::Motion) {
    return;
  }
  if (ring.count == Capacity) {
    if (IsPlain(message) || !DropOldestPlain(ring)) return;
  }
  At(ring, ring.count) = message;
  ++ring.count;
}

void ClearMessages() {
  MessageRing& ring = PlatformRecord().messages;
  ring.head = 0;
  ring.count = 0;
}

}  // namespace platform_internal

int NextWindowEvent() {
  if (!ServicesRecord().base) return EventNone;
  Pump();
  MessageRing& ring = PlatformRecord().messages;
  if (ring.count == 0) return EventNone;
  WindowMessage m = ring.items[ring.head];
  ring.head = (ring.head + 1) % Capacity;
  --ring.count;
  switch (m) {
    case WindowMessage::LeftRelease:
      return EventLeftRelease;
    case WindowMessage::Close:
      return EventClose;
    case WindowMessage::Motion:
    case WindowMessage::Other:
      break;
  }
  return EventNone;
}
