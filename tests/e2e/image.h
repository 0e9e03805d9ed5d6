// Pictures as the tests hold them, and the files they come in: PNG (the
// program's embedded images, saved screenshots) and grim's PPM.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // rows top first, 4 bytes a pixel
};
const std::uint8_t* PixelAt(const Image& image, int x, int y);

bool DecodePng(const std::uint8_t* bytes, std::size_t length, Image& image);
// Any PNG, as 8-bit RGBA samples as stored (no gamma or colour correction).
bool ReadPng(const std::string& path, Image& image);  // the same, from a file
bool WritePng(const std::string& path, const Image& image);
// A binary PPM of 8-bit samples ("P6\n<width> <height>\n255\n", RGB rows top
// first) as RGBA with alpha 255; false for anything else or a short file.
bool DecodePpm(const std::string& bytes, Image& image);
