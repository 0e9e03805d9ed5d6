// Reading the embedded PNG files for the image tests: a plain libpng decode
// with no transforms, the chunk list, and alpha lookups.
#pragma once

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct Decoded {
  bool ok = false;
  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colourType = 0, interlace = 0;
  std::vector<std::uint8_t> rgba;     // samples exactly as libpng hands them out
  std::vector<std::string> warnings;  // everything libpng complained about
  std::vector<std::uint8_t> profile;  // inflated iCCP, empty when none

  int Alpha(int x, int y) const { return rgba[(std::size_t(y) * width + x) * 4 + 3]; }
  const std::uint8_t* Pixel(int x, int y) const { return &rgba[(std::size_t(y) * width + x) * 4]; }
};

struct Chunk {
  std::string type;
  std::vector<std::uint8_t> data;
};

inline std::uint32_t Be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}

// Chunks in file order; `rest` is the number of bytes left after IEND (or
// after the last whole chunk when there is no IEND).
inline std::vector<Chunk> ReadChunks(const std::uint8_t* bytes, std::size_t size,
                                     std::size_t* rest) {
  std::vector<Chunk> chunks;
  std::size_t at = 8;
  while (at + 12 <= size) {
    std::uint32_t length = Be32(bytes + at);
    if (length > size - at - 12) break;
    Chunk c;
    c.type.assign(reinterpret_cast<const char*>(bytes + at + 4), 4);
    c.data.assign(bytes + at + 8, bytes + at + 8 + length);
    chunks.push_back(c);
    at += 12 + length;
    if (c.type == "IEND") break;
  }
  *rest = size - at;
  return chunks;
}

namespace decode_detail {
struct Reader {
  const std::uint8_t* bytes;
  std::size_t size, offset;
};
inline void Read(png_structp png, png_bytep out, png_size_t count) {
  auto* r = static_cast<Reader*>(png_get_io_ptr(png));
  if (count > r->size - r->offset) png_error(png, "read past the end");
  std::memcpy(out, r->bytes + r->offset, count);
  r->offset += count;
}
inline void Warn(png_structp png, png_const_charp message) {
  static_cast<Decoded*>(png_get_error_ptr(png))->warnings.push_back(message);
}
inline void Fail(png_structp png, png_const_charp message) {
  Warn(png, message);
  png_longjmp(png, 1);
}
}  // namespace decode_detail

// Decodes without asking libpng for any transform: for 8-bit RGBA files the
// rows are the stored samples.
// Everything changed after setjmp lives outside this frame (`d`, `rows`), so
// it keeps its value across the jump and no destructor is skipped.
inline void DecodeInto(Decoded& d, std::vector<png_bytep>& rows, const std::uint8_t* bytes,
                       std::size_t size) {
  decode_detail::Reader reader{bytes, size, 0};
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, &d, decode_detail::Fail, decode_detail::Warn);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    d.ok = false;
    return;
  }
  png_set_read_fn(png, &reader, decode_detail::Read);
  png_read_info(png, info);
  png_get_IHDR(png, info, &d.width, &d.height, &d.bitDepth, &d.colourType, &d.interlace, nullptr,
               nullptr);
  png_charp name = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 profileSize = 0;
  if (png_get_iCCP(png, info, &name, &compression, &profile, &profileSize) != 0) {
    d.profile.assign(profile, profile + profileSize);
  }
  png_size_t rowBytes = png_get_rowbytes(png, info);
  d.rgba.resize(rowBytes * d.height);
  rows.resize(d.height);
  for (png_uint_32 y = 0; y < d.height; ++y) rows[y] = &d.rgba[y * rowBytes];
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  d.ok = true;
}

inline Decoded DecodePlain(const std::uint8_t* bytes, std::size_t size) {
  Decoded d;
  std::vector<png_bytep> rows;
  DecodeInto(d, rows, bytes, size);
  return d;
}
