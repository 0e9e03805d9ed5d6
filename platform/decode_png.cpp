// PNG from memory through libpng's classic interface.
//
// Pixels are taken as stored: no gamma, chromaticity or ICC correction is
// asked for (the simplified png_image interface would apply gAMA), and pHYs
// is ignored. Every read goes through a callback bounded by the array's
// length, and every libpng error lands in the setjmp below.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "platform/internal.h"

namespace {

struct MemoryReader {
  const std::uint8_t* data;
  std::size_t length;
  std::size_t offset;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (count > reader->length - reader->offset) png_error(png, "truncated");
  std::memcpy(out, reader->data + reader->offset, count);
  reader->offset += count;
}

void Silent(png_structp, png_const_charp) {}

void ErrorToJump(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

// Everything that must survive a longjmp lives outside the setjmp frame.
struct DecodeState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::vector<png_bytep> rows;
  ~DecodeState() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

bool Decode(DecodeState& st, MemoryReader& reader, platform_internal::Image& out) {
  if (setjmp(png_jmpbuf(st.png))) return false;

  png_set_read_fn(st.png, &reader, ReadFromMemory);
  png_set_user_limits(st.png, platform_internal::MaxImageSide, platform_internal::MaxImageSide);
  // A damaged ancillary chunk means a damaged file too.
  png_set_crc_action(st.png, PNG_CRC_DEFAULT, PNG_CRC_ERROR_QUIT);
  png_read_info(st.png, st.info);

  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colourType = 0;
  png_get_IHDR(st.png, st.info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
  // Deflate cannot shrink data more than about 1032:1, so a file too short
  // for its stated size is refused before its pixels are allocated.
  const unsigned long long rawBytes =
      static_cast<unsigned long long>(png_get_rowbytes(st.png, st.info)) * height;
  if (rawBytes > 1032ull * reader.length + 4096ull) return false;
  bool hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 ||
                  png_get_valid(st.png, st.info, PNG_INFO_tRNS) != 0;

  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(st.png);
  if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(st.png);
  if (png_get_valid(st.png, st.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(st.png);
  if (bitDepth == 16) png_set_strip_16(st.png);
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_gray_to_rgb(st.png);
  }
  if (!(colourType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(st.png, st.info, PNG_INFO_tRNS)) {
    png_set_filler(st.png, 0xFF, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(st.png);
  png_read_update_info(st.png, st.info);
  if (png_get_rowbytes(st.png, st.info) != static_cast<png_size_t>(width) * 4) return false;

  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.hasAlpha = hasAlpha;
  out.rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
  st.rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) {
    st.rows[y] = out.rgba.data() + static_cast<std::size_t>(y) * width * 4;
  }
  png_read_image(st.png, st.rows.data());
  // Read on to IEND so that a file cut anywhere counts as truncated.
  png_read_end(st.png, nullptr);
  return true;
}

}  // namespace

namespace platform_internal {

bool DecodePng(const std::uint8_t* data, std::size_t length, Image& out) {
  if (length < 8 || png_sig_cmp(data, 0, 8) != 0) return false;
  DecodeState st;
  st.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorToJump, Silent);
  if (st.png == nullptr) return false;
  st.info = png_create_info_struct(st.png);
  if (st.info == nullptr) return false;
  MemoryReader reader{data, length, 0};
  Image image;
  if (!Decode(st, reader, image)) return false;
  out = std::move(image);
  return true;
}

}  // namespace platform_internal
