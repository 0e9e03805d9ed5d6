// Windows bitmaps from memory: uncompressed 8-bit (palette), 24-bit and
// 32-bit (plain or with bit-field masks), bottom-up or top-down.
//
// Every offset is checked against the array's length before it is read;
// the arithmetic is done in 64 bits so that hostile header values cannot wrap.
// Only the info header sizes of real versions are taken (40, 52, 56, 108,
// 124 bytes), and the pixels must start after the headers, masks and palette.
#include <algorithm>
#include <cstring>

#include "platform/internal.h"

namespace {

constexpr std::uint32_t CompressionRgb = 0;
constexpr std::uint32_t CompressionBitFields = 3;
constexpr std::size_t FileHeaderSize = 14;

bool KnownInfoHeaderSize(std::uint32_t size) {
  return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

std::uint32_t U32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t U16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// One colour channel of a 32-bit pixel, read under its bit mask and scaled
// to 8 bits.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
};

Channel MakeChannel(std::uint32_t mask) {
  Channel c;
  c.mask = mask;
  if (mask == 0) return c;
  while (!((mask >> c.shift) & 1u)) ++c.shift;
  while (c.shift + c.bits < 32 && ((mask >> (c.shift + c.bits)) & 1u)) ++c.bits;
  return c;
}

std::uint8_t Extract(const Channel& c, std::uint32_t pixel) {
  if (c.bits == 0) return 0;
  std::uint32_t v = (pixel & c.mask) >> c.shift;
  if (c.bits >= 8) return static_cast<std::uint8_t>(v >> (c.bits - 8));
  std::uint32_t max = (1u << c.bits) - 1u;
  return static_cast<std::uint8_t>((v * 255u + max / 2) / max);
}

// Where the pixels of a file are and how to read them, as its headers say.
struct BmpLayout {
  std::int32_t width = 0, height = 0;
  bool topDown = false;
  std::uint16_t bpp = 0;                  // 8, 24 or 32
  Channel red, green, blue, alpha;        // of a 32-bit pixel; alpha.bits 0 when it has none
  const std::uint8_t* palette = nullptr;  // of an 8-bit file: blue, green, red, unused
  std::uint32_t paletteSize = 0;
  const std::uint8_t* pixels = nullptr;  // the first row in the file
  std::uint64_t stride = 0;              // bytes per row in the file
};

// The layout of the file in data[0, length), or false for a file this
// decoder does not take; every row it describes lies inside the array.
bool ParseBmpLayout(const std::uint8_t* data, std::size_t length, BmpLayout& layout) {
  if (length < FileHeaderSize + 40 || data[0] != 'B' || data[1] != 'M') return false;
  const std::uint64_t pixelOffset = U32(data + 10);
  const std::uint8_t* info = data + FileHeaderSize;
  const std::uint32_t infoSize = U32(info);
  if (!KnownInfoHeaderSize(infoSize) || FileHeaderSize + infoSize > length) return false;

  const std::int32_t width = static_cast<std::int32_t>(U32(info + 4));
  const std::int32_t rawHeight = static_cast<std::int32_t>(U32(info + 8));
  const std::uint16_t planes = U16(info + 12);
  const std::uint16_t bpp = U16(info + 14);
  const std::uint32_t compression = U32(info + 16);
  const std::uint32_t coloursUsed = U32(info + 32);
  if (planes != 1 || width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) return false;
  const bool topDown = rawHeight < 0;
  const std::int32_t height = topDown ? -rawHeight : rawHeight;
  if (!platform_internal::SpriteSizeAllowed(width, height)) return false;

  // Channel masks: the default layouts, or the bit fields that follow a
  // 40-byte header (or sit inside a longer one).
  Channel red = MakeChannel(0x00FF0000u), green = MakeChannel(0x0000FF00u),
          blue = MakeChannel(0x000000FFu), alpha;
  std::uint64_t headersEnd = FileHeaderSize + infoSize;
  if (bpp == 32 && compression == CompressionBitFields) {
    const std::uint64_t masksEnd = FileHeaderSize + 40 + (infoSize >= 56 ? 16 : 12);
    if (masksEnd > length) return false;
    headersEnd = std::max(headersEnd, masksEnd);
    const std::uint8_t* m = info + 40;
    red = MakeChannel(U32(m));
    green = MakeChannel(U32(m + 4));
    blue = MakeChannel(U32(m + 8));
    if (infoSize >= 56) alpha = MakeChannel(U32(m + 12));
  } else if (compression != CompressionRgb) {
    return false;
  }
  if (bpp != 8 && bpp != 24 && bpp != 32) return false;
  if (bpp != 32 && compression != CompressionRgb) return false;

  // The palette of an 8-bit file sits right after the info header.
  const std::uint8_t* palette = nullptr;
  std::uint32_t paletteSize = 0;
  if (bpp == 8) {
    paletteSize = coloursUsed == 0 ? 256 : coloursUsed;
    if (paletteSize > 256) return false;
    const std::uint64_t paletteEnd = FileHeaderSize + infoSize + 4ull * paletteSize;
    if (paletteEnd > length) return false;
    palette = info + infoSize;
    headersEnd = paletteEnd;
  }

  const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bpp + 31) / 32) * 4;
  if (pixelOffset < headersEnd || pixelOffset > length || stride * height > length - pixelOffset) {
    return false;
  }

  layout.width = width;
  layout.height = height;
  layout.topDown = topDown;
  layout.bpp = bpp;
  layout.red = red;
  layout.green = green;
  layout.blue = blue;
  layout.alpha = alpha;
  layout.palette = palette;
  layout.paletteSize = paletteSize;
  layout.pixels = data + pixelOffset;
  layout.stride = stride;
  return true;
}

// One row of the file at `src` as width RGBA8 pixels at `dst`; false when an
// 8-bit pixel names a colour past the palette.
bool ConvertBmpRow(const BmpLayout& layout, const std::uint8_t* src, std::uint8_t* dst) {
  for (std::int32_t x = 0; x < layout.width; ++x, dst += 4) {
    if (layout.bpp == 8) {
      const std::uint32_t index = src[x];
      if (index >= layout.paletteSize) return false;
      const std::uint8_t* entry = layout.palette + 4 * index;  // blue, green, red, unused
      dst[0] = entry[2];
      dst[1] = entry[1];
      dst[2] = entry[0];
      dst[3] = 255;
    } else if (layout.bpp == 24) {
      const std::uint8_t* p = src + 3 * x;
      dst[0] = p[2];
      dst[1] = p[1];
      dst[2] = p[0];
      dst[3] = 255;
    } else {
      const std::uint32_t pixel = U32(src + 4 * x);
      dst[0] = Extract(layout.red, pixel);
      dst[1] = Extract(layout.green, pixel);
      dst[2] = Extract(layout.blue, pixel);
      dst[3] = layout.alpha.bits ? Extract(layout.alpha, pixel) : 255;
    }
  }
  return true;
}

}  // namespace

namespace platform_internal {

bool DecodeBmp(const std::uint8_t* data, std::size_t length, Image& out) {
  BmpLayout layout;
  if (!ParseBmpLayout(data, length, layout)) return false;
  const std::int32_t width = layout.width, height = layout.height;
  Image image;
  image.width = width;
  image.height = height;
  image.hasAlpha = layout.alpha.bits != 0;
  image.rgba.resize(static_cast<std::size_t>(width) * height * 4);
  NoteDecodeCost(image.rgba.size(), image.rgba.size(), 0);
  for (std::int32_t row = 0; row < height; ++row) {
    const std::int32_t fileRow = layout.topDown ? row : height - 1 - row;
    const std::uint8_t* src = layout.pixels + layout.stride * fileRow;
    std::uint8_t* dst = image.rgba.data() + static_cast<std::size_t>(row) * width * 4;
    if (!ConvertBmpRow(layout, src, dst)) return false;
  }
  out = std::move(image);
  return true;
}

}  // namespace platform_internal
