#include "image_builders.h"

#include <png.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

void Append(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void Flush(png_structp) {}

void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = (v >> 8) & 0xFF;
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

}  // namespace

Bytes MakePng(int width, int height, const PngOptions& o, const Bytes& samples) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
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
  for (std::size_t i = 0; i + 2 < o.palette.size(); i += 3) {
    palette.push_back(png_color{o.palette[i], o.palette[i + 1], o.palette[i + 2]});
  }
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (!o.paletteAlpha.empty()) {
    png_set_tRNS(png, info, o.paletteAlpha.data(), static_cast<int>(o.paletteAlpha.size()),
                 nullptr);
  }
  png_write_info(png, info);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  if (samples.size() != rowBytes * height) throw std::runtime_error("sample count mismatch");
  std::vector<png_bytep> rows(height);
  for (int y = 0; y < height; ++y) rows[y] = const_cast<png_bytep>(samples.data() + rowBytes * y);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

Bytes MakeBmp(int width, int height, const BmpOptions& o, const Bytes& pixels) {
  const int bpp = o.bitsPerPixel;
  const std::size_t infoSize = o.alphaMask ? 108 : 40;
  const std::size_t paletteBytes = o.palette.size();
  const std::size_t offset = 14 + infoSize + paletteBytes;
  const std::size_t stride = ((static_cast<std::size_t>(width) * bpp + 31) / 32) * 4;
  Bytes b(offset + stride * height, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, static_cast<std::uint32_t>(b.size()));
  Put32(b, 10, static_cast<std::uint32_t>(offset));
  Put32(b, 14, static_cast<std::uint32_t>(infoSize));
  Put32(b, 18, static_cast<std::uint32_t>(width));
  Put32(b, 22, static_cast<std::uint32_t>(o.topDown ? -height : height));
  Put16(b, 26, 1);
  Put16(b, 28, static_cast<std::uint32_t>(bpp));
  Put32(b, 30, o.alphaMask ? 3 : 0);
  Put32(b, 46, static_cast<std::uint32_t>(paletteBytes / 4));
  if (o.alphaMask) {
    Put32(b, 54, 0x00FF0000);
    Put32(b, 58, 0x0000FF00);
    Put32(b, 62, 0x000000FF);
    Put32(b, 66, 0xFF000000);
  }
  if (paletteBytes) std::memcpy(b.data() + 14 + infoSize, o.palette.data(), paletteBytes);
  for (int y = 0; y < height; ++y) {
    const int fileRow = o.topDown ? y : height - 1 - y;
    std::uint8_t* row = b.data() + offset + stride * fileRow;
    for (int x = 0; x < width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * width + x;
      if (bpp == 8) {
        row[x] = pixels[i];
        continue;
      }
      const std::uint8_t* p = &pixels[i * 4];
      std::uint8_t* d = row + x * (bpp / 8);
      d[0] = p[2];
      d[1] = p[1];
      d[2] = p[0];
      if (bpp == 32) d[3] = p[3];
    }
  }
  return b;
}
