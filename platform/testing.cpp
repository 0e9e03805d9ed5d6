// What platform/testing.h offers the tests: state no program needs.
#include "platform/testing.h"

#include "platform/internal.h"

using namespace platform_internal;

// The quads so far are drawn first, so the copy shows the frame as it stands.
int ReadScreenPixels(std::uint8_t* rgba) {
  const Services& s = ServicesRecord();
  if (!s.screen || rgba == nullptr) return 0;
  FlushQuadBatch();
  return s.backend->readScreen(rgba) ? 1 : 0;
}

std::uint64_t PresentsSwapped() {
  return ServicesRecord().presents;
}
