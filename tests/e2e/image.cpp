#include "tests/e2e/image.h"

#include <png.h>

#include <cstdio>
#include <cstring>

#include "tests/e2e/process.h"

const std::uint8_t* PixelAt(const Image& image, int x, int y) {
  return &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
}

namespace {

struct PngSource {
  const std::uint8_t* bytes;
  std::size_t length, offset;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (count > source->length - source->offset) png_error(png, "truncated");
  std::memcpy(out, source->bytes + source->offset, count);
  source->offset += count;
}

}  // namespace

bool DecodePng(const std::uint8_t* bytes, std::size_t length, Image& image) {
  PngSource source{bytes, length, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  if (info && !setjmp(png_jmpbuf(png))) {
    png_set_read_fn(png, &source, ReadFromMemory);
    png_read_info(png, info);
    // Samples as stored: no gamma or colour-profile handling is asked for.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    image.rgba.assign(static_cast<std::size_t>(image.width) * image.height * 4, 0);
    std::vector<png_bytep> rows(image.height);
    for (int y = 0; y < image.height; ++y) rows[y] = &image.rgba[std::size_t(y) * image.width * 4];
    png_read_image(png, rows.data());
    ok = true;
  }
  png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  return ok;
}

bool ReadPng(const std::string& path, Image& image) {
  std::string bytes = ReadFile(path);
  return !bytes.empty() &&
         DecodePng(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), image);
}

bool WritePng(const std::string& path, const Image& image) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  if (info && !setjmp(png_jmpbuf(png))) {
    png_init_io(png, file);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
      png_write_row(png, &image.rgba[std::size_t(y) * image.width * 4]);
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, info ? &info : nullptr);
  return std::fclose(file) == 0 && ok;
}

// grim's PPM: "P6\n<width> <height>\n255\n" then RGB rows top first.
bool DecodePpm(const std::string& bytes, Image& image) {
  int width = 0, height = 0, maxValue = 0, used = 0;
  if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &width, &height, &maxValue, &used) != 3 ||
      maxValue != 255 || width <= 0 || height <= 0) {
    return false;
  }
  std::size_t start = static_cast<std::size_t>(used) + 1;
  std::size_t count = static_cast<std::size_t>(width) * height;
  if (bytes.size() < start + count * 3) return false;
  image.width = width;
  image.height = height;
  image.rgba.resize(count * 4);
  for (std::size_t i = 0; i < count; ++i) {
    for (int c = 0; c < 3; ++c) {
      image.rgba[i * 4 + c] = static_cast<std::uint8_t>(bytes[start + i * 3 + c]);
    }
    image.rgba[i * 4 + 3] = 255;
  }
  return true;
}
