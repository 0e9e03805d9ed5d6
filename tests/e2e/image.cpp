/*
 * Converts between encoded picture bytes and the tests' Image, whose pixels are always RGBA, top
 * row first. Decoders fill the caller's Image only after their checks pass, so a failed decode
 * leaves its old contents.
 */
#include "tests/e2e/image.h"

#include <cstdio>
#include <fstream>

#include "tests/e2e/process.h"
#include "tests/support/png_files.h"

// The caller keeps x and y inside the image; the pointer lasts until rgba is resized or replaced.
// At width 10, pixel (3, 2) starts at byte 92.
const std::uint8_t* PixelAt(const Image& image, int x, int y) {
  return &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
}

bool DecodePng(const std::uint8_t* bytes, std::size_t length, Image& image) {
  const DecodedPng png = ReadPngSamples(bytes, length, PngSamples::AsRgba8);
  if (!png.ok) return false;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.rgba = png.rgba;
  return true;
}

bool ReadPng(const std::string& path, Image& image) {
  std::string bytes = ReadFile(path);
  return !bytes.empty() &&
         DecodePng(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), image);
}

bool WritePng(const std::string& path, const Image& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
    return false;
  }
  const Bytes file = RgbaPng(image.width, image.height, image.rgba);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  // A failed open or write leaves the stream in error, so this one test reports both.
  return static_cast<bool>(out.flush());
}

// grim's PPM: "P6\n<width> <height>\n255\n" then RGB rows top first.
bool DecodePpm(const std::string& bytes, Image& image) {
  int width = 0, height = 0, maxValue = 0, used = 0;
  // %n stores the characters consumed but doesn't count towards the 3 matches.
  if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &width, &height, &maxValue, &used) != 3 ||
      maxValue != 255 || width <= 0 || height <= 0) {
    return false;
  }
  // One whitespace byte ends the header; skipping more could eat samples. For "P6\n2 1\n255\n",
  // used is 10 and start 11, so two pixels need 17 bytes.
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
