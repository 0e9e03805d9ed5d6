// Turning cairo's premultiplied pixels into the straight RGBA a PNG holds.
#include "canvas.h"

Image ImageFromSurface(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  Image image;
  image.width = cairo_image_surface_get_width(surface);
  image.height = cairo_image_surface_get_height(surface);
  image.rgba.resize(std::size_t(image.width) * image.height * 4);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < image.height; ++y) {
    // CAIRO_FORMAT_ARGB32 is one native-endian 32-bit word per pixel.
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
    for (int x = 0; x < image.width; ++x) {
      std::uint32_t p = row[x];
      unsigned a = p >> 24;
      unsigned premultiplied[3] = {(p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff};
      std::uint8_t* out = &image.rgba[(std::size_t(y) * image.width + x) * 4];
      for (int c = 0; c < 3; ++c) {
        // Nearest straight value; a fully transparent pixel keeps black.
        out[c] = a == 0 ? 0 : static_cast<std::uint8_t>((premultiplied[c] * 255 + a / 2) / a);
      }
      out[3] = static_cast<std::uint8_t>(a);
    }
  }
  return image;
}
