// What platform/testing.h offers the tests: state no program needs, read
// from the platform's record and its backends.
#include "platform/testing.h"

#include "platform/internal.h"
#include "platform/real/backend_real.h"

// The quads so far are drawn first, so the copy shows the frame as it stands.
int ReadScreenPixels(std::uint8_t* rgba) {
  const platform_internal::Services& s = platform_internal::ServicesRecord();
  if (!s.screen || rgba == nullptr) return 0;
  platform_internal::FlushQuadBatch();
  return s.backend->readScreen(rgba) ? 1 : 0;
}

int PcScanCodeOf(int sdlScancode) {
  return platform_internal::PcScanCodeOf(sdlScancode);
}

void SetDeviceTextureLimit(int side) {
  platform_internal::SetDeviceTextureLimit(side);
}

std::uint64_t PresentsSwapped() {
  return platform_internal::ServicesRecord().presents;
}

DecodeCost LastDecodeCost() {
  const platform_internal::DecodeCostRecord& cost =
      platform_internal::PlatformRecord().sprites.lastDecodeCost;
  return DecodeCost{cost.peakBytes, cost.pixelBytes, cost.bytesParsed};
}
