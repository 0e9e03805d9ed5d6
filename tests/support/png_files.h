// PNG files for the tests, built and read in one place. Built raw, chunk by
// chunk, without any image library, so that the decoder under test is the
// only one that reads them (also files no encoder writes); or written through
// libpng with the options a decoder must cope with. Read through libpng,
// apart from the program's own decoder: samples as stored, or as 8-bit RGBA.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------------------
// Building raw bytes
// ---------------------------------------------------------------------------

// A chunk's length and CRC are computed unless `declaredLength` names the
// length to claim (the data and CRC then stay as given, or are cut short).
struct PngChunk {
  std::string name;
  Bytes data = {};
  long long declaredLength = -1;
};
Bytes AssemblePng(const std::vector<PngChunk>& chunks);  // signature, then the chunks
Bytes IhdrData(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType,
               bool interlaced = false);
Bytes ZlibStream(const Bytes& raw);  // deflated at the best ratio
// An 8-bit RGBA image, `rgba` rows top first, each row unfiltered.
Bytes RgbaPng(int width, int height, const Bytes& rgba);

// ---------------------------------------------------------------------------
// Writing through libpng
// ---------------------------------------------------------------------------

struct PngOptions {
  int colourType = 0;  // PNG_COLOR_TYPE_*
  int bitDepth = 8;
  bool interlaced = false;
  // Colour-management chunks a decoder must not act on.
  bool gamma = false;           // gAMA 0.2
  bool chromaticities = false;  // cHRM far from sRGB
  std::string iccProfile = {};  // iCCP from this file, when named
  bool physical = false;        // pHYs 3 x 1
  // Palette images: entries as RGB triples and, when not empty, their alphas.
  std::vector<std::uint8_t> palette = {};
  std::vector<std::uint8_t> paletteAlpha = {};
};
// `samples` holds the stored rows top first, in the file's own layout
// (channels per the colour type; 16-bit samples big-endian). Throws when
// libpng refuses or the sample count does not fit.
Bytes EncodePng(int width, int height, const PngOptions& options, const Bytes& samples);

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

std::uint32_t Be32(const std::uint8_t* p);  // a big-endian 32-bit field
// Chunks in file order, each with its true length; `rest` is the number of
// bytes left after IEND (or after the last whole chunk when there is no IEND).
std::vector<PngChunk> ReadChunks(const std::uint8_t* bytes, std::size_t size, std::size_t* rest);

enum class PngSamples {
  AsStored,  // no transform: for 8-bit RGBA files the rows are the stored samples
  AsRgba8,   // any PNG expanded to 8-bit RGBA; still no gamma or colour correction
};
struct DecodedPng {
  bool ok = false;
  std::uint32_t width = 0, height = 0;
  int bitDepth = 0, colourType = 0, interlace = 0;  // as the file's header says
  Bytes rgba;                                       // the rows top first, as `PngSamples` asked
  std::vector<std::string> warnings;                // everything libpng complained about
  Bytes profile;                                    // inflated iCCP, empty when none

  // For 4-byte pixels (RGBA samples):
  int Alpha(int x, int y) const { return rgba[(std::size_t(y) * width + x) * 4 + 3]; }
  const std::uint8_t* Pixel(int x, int y) const { return &rgba[(std::size_t(y) * width + x) * 4]; }
};
// libpng's reading of the whole file, bounded by `size`; ok false (with the
// reason among the warnings) when it refuses.
DecodedPng ReadPngSamples(const std::uint8_t* bytes, std::size_t size, PngSamples samples);
