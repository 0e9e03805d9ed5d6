/*
 * Turns samples into PNG bytes by two routes and takes PNG bytes apart again. RgbaPng filters and
 * deflates the rows itself and hands the parts to AssemblePng, while EncodePng lets libpng do the
 * encoding and collects its output through Append. On the way back, ReadChunks walks the container
 * without inflating anything, and ReadPngSamples has libpng decode the whole image. No state is
 * global: libpng hands each callback a pointer to the caller's own buffer, reader or result.
 * Building problems are thrown as std::runtime_error, whereas a failed decode comes back as ok
 * false.
 */
#include "tests/support/png_files.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

// Most significant byte first, as PNG stores its integers: 13 becomes 00 00 00 0D.
void AppendBe32(Bytes& b, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back((v >> shift) & 0xFF);
}

void Append(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Append has already put the bytes in memory, so there is nothing to flush.
void Flush(png_structp) {}

}  // namespace

Bytes AssemblePng(const std::vector<PngChunk>& chunks) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (const PngChunk& c : chunks) {
    if (c.name.size() != 4) throw std::runtime_error("chunk names have 4 letters");
    // A negative declaredLength asks for a well-formed chunk. With any other value, 0 included, no
    // CRC is appended, so the data must carry its own if the chunk is to have one.
    const bool honest = c.declaredLength < 0;
    AppendBe32(out, static_cast<std::uint32_t>(honest ? c.data.size() : c.declaredLength));
    // The CRC covers the type and the data but not the length, so its start is marked after the
    // length is written. An empty IEND still gets a CRC over its four letters.
    const std::size_t typeAt = out.size();
    out.insert(out.end(), c.name.begin(), c.name.end());
    out.insert(out.end(), c.data.begin(), c.data.end());
    if (honest) {
      AppendBe32(out, static_cast<std::uint32_t>(
                          crc32(0, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt))));
    }
  }
  return out;
}

Bytes IhdrData(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType,
               bool interlaced) {
  Bytes d;
  AppendBe32(d, width);
  AppendBe32(d, height);
  // The two zeros are the compression and filter methods, the only values PNG defines; the whole
  // comes to 13 bytes.
  d.insert(d.end(), {static_cast<std::uint8_t>(bitDepth), static_cast<std::uint8_t>(colourType), 0,
                     0, static_cast<std::uint8_t>(interlaced ? 1 : 0)});
  return d;
}

Bytes ZlibStream(const Bytes& raw) {
  // compressBound gives the worst case, so the buffer is large enough; compress2 then overwrites
  // size with the length used, and the resize below trims to it.
  uLongf size = compressBound(raw.size());
  Bytes out(size);
  if (compress2(out.data(), &size, raw.data(), raw.size(), Z_BEST_COMPRESSION) != Z_OK) {
    throw std::runtime_error("zlib could not compress the test data");
  }
  out.resize(size);
  return out;
}

Bytes RgbaPng(int width, int height, const Bytes& rgba) {
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  if (rgba.size() != rowBytes * height) throw std::runtime_error("sample count mismatch");
  Bytes raw;
  // Each row gains one leading filter byte: a 2 x 3 image deflates 3 * (1 + 8) = 27 bytes.
  for (int row = 0; row < height; ++row) {
    raw.push_back(0);  // filter: none
    const auto* line = rgba.data() + rowBytes * row;
    raw.insert(raw.end(), line, line + rowBytes);
  }
  return AssemblePng({{"IHDR", IhdrData(width, height, 8, PNG_COLOR_TYPE_RGBA)},
                      {"IDAT", ZlibStream(raw)},
                      {"IEND"}});
}

Bytes EncodePng(int width, int height, const PngOptions& o, const Bytes& samples) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // With no error handler given, libpng reports a failure by jumping back here, where it becomes
  // an exception.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng could not write the test image");
  }
  png_set_write_fn(png, &out, Append, Flush);
  png_set_IHDR(png, info, width, height, o.bitDepth, o.colourType,
               o.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (o.gamma) png_set_gAMA(png, info, 0.2);
  if (o.chromaticities) png_set_cHRM(png, info, 0.25, 0.25, 0.70, 0.25, 0.20, 0.70, 0.10, 0.05);
  Bytes profile;
  if (!o.iccProfile.empty()) {
    std::ifstream file(o.iccProfile, std::ios::binary);
    if (!file) throw std::runtime_error("missing ICC profile " + o.iccProfile);
    profile.assign(std::istreambuf_iterator<char>(file), {});
    png_set_iCCP(png, info, "test profile", PNG_COMPRESSION_TYPE_BASE, profile.data(),
                 static_cast<png_uint_32>(profile.size()));
  }
  if (o.physical) png_set_pHYs(png, info, 3, 1, PNG_RESOLUTION_UNKNOWN);
  std::vector<png_color> palette;
  // An incomplete last triple is dropped: 7 bytes give two entries.
  for (std::size_t i = 0; i + 2 < o.palette.size(); i += 3) {
    palette.push_back(png_color{o.palette[i], o.palette[i + 1], o.palette[i + 2]});
  }
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (!o.paletteAlpha.empty()) {
    png_set_tRNS(png, info, o.paletteAlpha.data(), static_cast<int>(o.paletteAlpha.size()),
                 nullptr);
  }
  // Writes the chunks that precede the image data, so every png_set call above has to come first.
  png_write_info(png, info);
  // Rows are packed to whole bytes: 10 pixels of 1 bit take 2 bytes.
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  if (samples.size() != rowBytes * height) throw std::runtime_error("sample count mismatch");
  std::vector<png_bytep> rows(height);
  for (int y = 0; y < height; ++y) rows[y] = const_cast<png_bytep>(samples.data() + rowBytes * y);
  // Takes full rows for interlaced images too; libpng splits them into the passes itself.
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::uint32_t Be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}

std::vector<PngChunk> ReadChunks(const std::uint8_t* bytes, std::size_t size, std::size_t* rest) {
  std::vector<PngChunk> chunks;
  // Skips the 8 signature bytes without checking them.
  std::size_t at = 8;
  // 12 is the length, type and CRC, 4 bytes each, so an IHDR with 13 data bytes moves the position
  // from 8 to 33. The CRC is stepped over, not verified.
  while (at + 12 <= size) {
    std::uint32_t length = Be32(bytes + at);
    // The loop condition keeps this subtraction from wrapping; adding length to the position
    // instead could overflow where size_t has 32 bits.
    if (length > size - at - 12) break;
    PngChunk c;
    c.name.assign(reinterpret_cast<const char*>(bytes + at + 4), 4);
    c.data.assign(bytes + at + 8, bytes + at + 8 + length);
    chunks.push_back(c);
    at += 12 + length;
    if (c.name == "IEND") break;
  }
  *rest = size - at;
  return chunks;
}

namespace {

// Borrows the bytes. The offset stays at or below size, which the bounds check in Read relies on.
struct Reader {
  const std::uint8_t* bytes;
  std::size_t size, offset;
};

void Read(png_structp png, png_bytep out, png_size_t count) {
  auto* r = static_cast<Reader*>(png_get_io_ptr(png));
  if (count > r->size - r->offset) png_error(png, "read past the end");
  std::memcpy(out, r->bytes + r->offset, count);
  r->offset += count;
}

void Warn(png_structp png, png_const_charp message) {
  static_cast<DecodedPng*>(png_get_error_ptr(png))->warnings.push_back(message);
}

// libpng requires an error handler not to return; the jump lands at the setjmp in DecodeInto, with
// the message already stored.
void Fail(png_structp png, png_const_charp message) {
  Warn(png, message);
  png_longjmp(png, 1);
}

// Everything changed after setjmp lives outside this frame (`d`, `rows`), so
// it keeps its value across the jump and no destructor is skipped.
void DecodeInto(DecodedPng& d, std::vector<png_bytep>& rows, Reader& reader, PngSamples samples) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &d, Fail, Warn);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // The info test comes first because png_jmpbuf needs a valid png, and a null png leaves info
  // null as well.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    d.ok = false;
    return;
  }
  png_set_read_fn(png, &reader, Read);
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
  if (samples == PngSamples::AsRgba8) {
    // Samples as stored: no gamma or colour-profile handling is asked for.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    // Opaque alpha is added only where the expanded image has none; existing alpha is kept.
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Makes the row size below reflect the transforms: 10 pixels of 16-bit RGB shrink from 60
    // stored bytes to 40.
    png_read_update_info(png, info);
  }
  png_size_t rowBytes = png_get_rowbytes(png, info);
  d.rgba.assign(rowBytes * d.height, 0);
  rows.resize(d.height);
  // The pointers go into d.rgba, which must not be resized until the image is read.
  for (png_uint_32 y = 0; y < d.height; ++y) rows[y] = &d.rgba[y * rowBytes];
  png_read_image(png, rows.data());
  // Reads on through IEND, so an error after the image data still leaves ok false.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  d.ok = true;
}

}  // namespace

DecodedPng ReadPngSamples(const std::uint8_t* bytes, std::size_t size, PngSamples samples) {
  DecodedPng d;
  std::vector<png_bytep> rows;
  Reader reader{bytes, size, 0};
  DecodeInto(d, rows, reader, samples);
  return d;
}
