// Arbitrary bytes, with their exact length, into CreateSpriteFromImage: the
// registry asks the BMP decoder first, then PNG, so every input goes through
// both. libFuzzer hands the bytes over in a heap block of exactly that size,
// so AddressSanitizer sees any read past the end.
//
// A decoded sprite must be whole: positive size, pixels for every one of its
// width x height x 4 bytes (all read here), a quad made from it, and gone
// again once freed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/null/null_backend.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SelectHeadlessMode();
  if (InitRuntimeServices() == 0) std::abort();
  RegisterPngDecoder();
  StartSpriteService();
  StartQuadService();
  return 0;
}

namespace {

volatile std::uint32_t pixelSink = 0;

void CheckSprite(int sprite, int flags) {
  int width = GetSpriteWidth(sprite);
  int height = GetSpriteHeight(sprite);
  if (width <= 0 || height <= 0 || SpriteExists(sprite) != 1) std::abort();
  const std::uint8_t* pixels = SpritePixels(sprite);
  if (pixels == nullptr) std::abort();
  // Read a word at a time: a sprite at the size limit holds 256 MiB, and a
  // byte loop under the fuzzer's comparison tracing would take most of the
  // run's time on it. Every pixel row is 4-byte aligned, so the bytes come in
  // whole words of 4 and 8.
  std::uint64_t sum = 0;
  std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  std::size_t i = 0;
  for (; i + 8 <= bytes; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, pixels + i, 8);
    sum += word;
  }
  if (i < bytes) {
    std::uint32_t word;
    std::memcpy(&word, pixels + i, 4);
    sum += word;
  }
  pixelSink = static_cast<std::uint32_t>(sum);

  int quad = CreateQuad(AnyId, sprite);
  if ((flags & SpriteFlagTexture) != 0 && quad == 0) std::abort();
  if (quad != 0) {
    TexturedQuad* record = QuadRecord(quad);
    if (record == nullptr || record->textureWidth != width || record->textureHeight != height) {
      std::abort();
    }
    FreeQuad(quad);
  }
  FreeSprite(sprite);
  if (SpriteExists(sprite) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // With and without kept alpha: the colour-key path runs only without it.
  for (int flags : {SpriteFlagTexture | SpriteFlagAlpha, SpriteFlagTexture}) {
    int sprite = CreateSpriteFromImage(AnyId, data, size, flags);
    if (sprite != 0) CheckSprite(sprite, flags);
  }
  return 0;
}
