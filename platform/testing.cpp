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
  // The qualification matters: the global function has the same name and would call itself without
  // it. The same goes for SetDeviceTextureLimit below.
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
  // Filled by position, and the members share one type, so a changed order in either struct would
  // compile and silently swap figures. PresentStatistics depends on its order in the same way.
  return DecodeCost{cost.peakBytes, cost.pixelBytes, cost.bytesParsed};
}

PresentStats PresentStatistics() {
  const platform_internal::PresentFigures& f = platform_internal::PlatformRecord().stats;
  return PresentStats{f.partialPresents, f.pixelsRedrawn, f.quadPixels, f.pixelsPresented,
                      f.unseenPresents};
}

bool RepaintPending() {
  return platform_internal::ServicesRecord().repaintPending;
}

const char* PresentPathName() {
  const platform_internal::Services& s = platform_internal::ServicesRecord();
  // Checked before the backend is asked, since a path belongs to an open screen.
  if (!s.screen) return "";
  return platform_internal::PathName(s.backend->presentPath());
}

PresentedDamage LastPresentDamage() {
  using platform_internal::Damage;
  using platform_internal::ScreenRect;
  // The loop below writes one entry per damage rectangle into an array of 8; raising the limit
  // past that stops the build here. Entries beyond `count` stay zero.
  static_assert(platform_internal::MaxDamageRects <= 8);
  const Damage& damage = platform_internal::PlatformRecord().stats.lastDamage;
  PresentedDamage out;
  out.whole = damage.whole;
  out.count = damage.count;
  for (int i = 0; i < damage.count; ++i) {
    const ScreenRect& r = damage.rects[i];
    out.rects[i] = {r.x, r.y, r.width, r.height};
  }
  return out;
}
