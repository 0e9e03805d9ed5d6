// PNG output with a fixed chunk layout, and the check of the colour profile
// that goes into it.
//
// libpng's own ordering puts pHYs after iCCP and cHRM, so those three are
// written here as raw chunks straight after IHDR; libpng still writes IHDR,
// the image data and IEND.
#include <png.h>
#include <zlib.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "art.h"

namespace {

std::uint32_t ReadBe32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
         (std::uint32_t{b[at + 2]} << 8) | std::uint32_t{b[at + 3]};
}

void AppendBe32(std::vector<std::uint8_t>* b, std::uint32_t v) {
  b->push_back(static_cast<std::uint8_t>(v >> 24));
  b->push_back(static_cast<std::uint8_t>(v >> 16));
  b->push_back(static_cast<std::uint8_t>(v >> 8));
  b->push_back(static_cast<std::uint8_t>(v));
}

bool HasSignature(const std::vector<std::uint8_t>& b, std::size_t at, const char* sig) {
  return at + 4 <= b.size() && std::memcmp(&b[at], sig, 4) == 0;
}

// Offset of a tag's data, or 0 when the tag is missing or runs past the end.
std::size_t FindTag(const std::vector<std::uint8_t>& p, const char* sig, std::size_t* size) {
  std::uint32_t count = ReadBe32(p, 128);
  for (std::uint32_t i = 0; i < count && 132 + 12 * (i + 1) <= p.size(); ++i) {
    std::size_t entry = 132 + 12 * i;
    std::uint32_t offset = ReadBe32(p, entry + 4);
    std::uint32_t length = ReadBe32(p, entry + 8);
    if (HasSignature(p, entry, sig) && offset + std::size_t{length} <= p.size()) {
      *size = length;
      return offset;
    }
  }
  return 0;
}

double S15Fixed16(const std::vector<std::uint8_t>& p, std::size_t at) {
  return static_cast<std::int32_t>(ReadBe32(p, at)) / 65536.0;
}

double SrgbToLinear(double c) {
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// A tabulated curve ('curv' with at least 256 entries) or a parametric one
// ('para' of type 3) that follows the sRGB transfer function.
bool IsSrgbCurve(const std::vector<std::uint8_t>& p, std::size_t at, std::size_t size) {
  if (HasSignature(p, at, "curv") && size >= 12) {
    std::uint32_t n = ReadBe32(p, at + 8);
    if (n < 256 || 12 + 2 * std::size_t{n} > size) return false;
    for (std::uint32_t i = 0; i < n; ++i) {
      double stored = ((p[at + 12 + 2 * i] << 8) | p[at + 13 + 2 * i]) / 65535.0;
      if (std::fabs(stored - SrgbToLinear(i / double(n - 1))) > 0.001) return false;
    }
    return true;
  }
  if (HasSignature(p, at, "para") && size >= 12 + 7 * 4 && p[at + 9] == 3) {
    const double expected[7] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045, 0, 0};
    for (int i = 0; i < 7; ++i) {
      if (std::fabs(S15Fixed16(p, at + 12 + 4 * i) - expected[i]) > 0.001) return false;
    }
    return true;
  }
  return false;
}

std::vector<std::uint8_t> Chromaticities() {
  // White point D65, then red, green and blue of sRGB, in units of 1e-5.
  const std::uint32_t values[8] = {31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000};
  std::vector<std::uint8_t> data;
  for (std::uint32_t v : values) AppendBe32(&data, v);
  return data;
}

struct PngWriter {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::FILE* file = nullptr;
  ~PngWriter() {
    png_destroy_write_struct(&png, &info);
    if (file) std::fclose(file);
  }
};

}  // namespace

bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>* bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  bytes->clear();
  std::uint8_t chunk[65536];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    bytes->insert(bytes->end(), chunk, chunk + got);
  }
  bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}

std::string CheckSrgbProfile(const std::vector<std::uint8_t>& p) {
  if (p.size() < 132 || ReadBe32(p, 0) != p.size()) return "not an ICC profile of its own length";
  if (!HasSignature(p, 36, "acsp")) return "no 'acsp' signature";
  if (!HasSignature(p, 12, "mntr") || !HasSignature(p, 16, "RGB ") ||
      !HasSignature(p, 20, "XYZ ")) {
    return "not an RGB display profile with an XYZ connection space";
  }
  // sRGB's colorants adapted to the D50 connection space (IEC 61966-2.1).
  struct Colorant {
    const char* tag;
    double x, y, z;
  };
  const Colorant colorants[3] = {{"rXYZ", 0.4361, 0.2225, 0.0139},
                                 {"gXYZ", 0.3851, 0.7169, 0.0971},
                                 {"bXYZ", 0.1431, 0.0606, 0.7141}};
  for (const Colorant& c : colorants) {
    std::size_t size = 0;
    std::size_t at = FindTag(p, c.tag, &size);
    if (at == 0 || size < 20 || !HasSignature(p, at, "XYZ ")) return std::string("no ") + c.tag;
    if (std::fabs(S15Fixed16(p, at + 8) - c.x) > 0.002 ||
        std::fabs(S15Fixed16(p, at + 12) - c.y) > 0.002 ||
        std::fabs(S15Fixed16(p, at + 16) - c.z) > 0.002) {
      return std::string(c.tag) + " is not an sRGB colorant";
    }
  }
  for (const char* tag : {"rTRC", "gTRC", "bTRC"}) {
    std::size_t size = 0;
    std::size_t at = FindTag(p, tag, &size);
    if (at == 0 || !IsSrgbCurve(p, at, size)) return std::string(tag) + " is not the sRGB curve";
  }
  return "";
}

bool WritePng(const std::string& path, const Image& image, std::uint32_t pixelsPerMetre,
              const std::vector<std::uint8_t>& iccProfile) {
  std::vector<std::uint8_t> phys;
  AppendBe32(&phys, pixelsPerMetre);
  AppendBe32(&phys, pixelsPerMetre);
  phys.push_back(PNG_RESOLUTION_METER);

  // iCCP: keyword, its terminator, compression method 0, zlib stream.
  std::vector<std::uint8_t> iccp = {'s', 'R', 'G', 'B', 0, 0};
  uLongf packedSize = compressBound(iccProfile.size());
  std::vector<std::uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, iccProfile.data(), iccProfile.size(), 9) != Z_OK) {
    return false;
  }
  iccp.insert(iccp.end(), packed.begin(), packed.begin() + packedSize);
  std::vector<std::uint8_t> chrm = Chromaticities();

  PngWriter w;
  w.file = std::fopen(path.c_str(), "wb");
  if (!w.file) return false;
  w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!w.png) return false;
  w.info = png_create_info_struct(w.png);
  if (!w.info) return false;
  std::vector<png_bytep> rows(image.height);
  for (int y = 0; y < image.height; ++y) {
    rows[y] = const_cast<png_bytep>(&image.rgba[std::size_t(y) * image.width * 4]);
  }
  if (setjmp(png_jmpbuf(w.png))) return false;

  png_init_io(w.png, w.file);
  png_set_compression_level(w.png, 9);
  // One deflate buffer larger than the whole compressed image, so that all
  // data lands in a single IDAT chunk.
  png_set_compression_buffer_size(w.png, std::size_t(image.width * 4 + 1) * image.height + 65536);
  png_set_IHDR(w.png, w.info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info_before_PLTE(w.png, w.info);  // signature and IHDR only: nothing else is set
  png_write_chunk(w.png, reinterpret_cast<png_const_bytep>("pHYs"), phys.data(), phys.size());
  png_write_chunk(w.png, reinterpret_cast<png_const_bytep>("iCCP"), iccp.data(), iccp.size());
  png_write_chunk(w.png, reinterpret_cast<png_const_bytep>("cHRM"), chrm.data(), chrm.size());
  png_write_info(w.png, w.info);
  png_write_image(w.png, rows.data());
  png_write_end(w.png, w.info);
  return std::fflush(w.file) == 0 && !std::ferror(w.file);
}
