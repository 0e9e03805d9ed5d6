// PNG from memory through libpng's classic interface.
//
// Pixels are taken as stored: no gamma, chromaticity or ICC correction is
// asked for (the simplified png_image interface would apply gAMA), and pHYs
// is ignored. Every read goes through a callback bounded by the array's
// length, and every libpng error lands in the setjmp below.
//
// What a decode costs follows from the image, not from what the bytes claim:
// - the chunk list is walked before libpng sees it, so a length that lies,
//   a damaged chunk or a missing or non-empty IEND refuses the file before
//   anything is allocated for it;
// - only IHDR, PLTE, tRNS, IDAT and IEND are read: every other chunk is
//   skipped unread, whatever its length;
// - libpng's "benign" errors (a tRNS of the wrong length or for the wrong
//   colour type, a misplaced or repeated chunk, ...) refuse the file;
// - the size is checked against the sprite limit, and the IDAT stream is
//   inflated into a small scratch buffer, before the output image is
//   allocated: the stream must give exactly the bytes the rows need and then
//   end within a few bytes, so a stream too short is refused without pixel
//   memory and one too long is never inflated past the rows (libpng would
//   inflate all of it on finishing the last row);
// - libpng and zlib allocate through a ledger that refuses anything past
//   DecodeAllowance, so a decode holds at most its output plus that;
// - palette indices are read as they are stored and looked up here, so an
//   index past the palette refuses the file (libpng 1.6.39 lets 8-bit ones
//   through).
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <span>

#include "platform/internal.h"

namespace {

using platform_internal::DecodeAllowance;

// Bytes of a deflate stream that may follow the last image byte: the end of
// the last block, an empty final block, the Adler-32 check. Writers need far
// less; more than this is surplus data.
constexpr std::size_t StreamTailBytes = 1024;

constexpr std::uint32_t ChunkName(const char (&name)[5]) {
  return static_cast<std::uint32_t>(name[0]) << 24 | static_cast<std::uint32_t>(name[1]) << 16 |
         static_cast<std::uint32_t>(name[2]) << 8 | static_cast<std::uint32_t>(name[3]);
}
constexpr std::uint32_t NameIdat = ChunkName("IDAT");
constexpr std::uint32_t NameIend = ChunkName("IEND");

std::uint32_t Be32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

struct ChunkLayout {
  std::size_t end = 0;  // just past IEND; bytes after it are ignored
};

// Walks the chunks after the signature: every length below 2^31 and within
// the bytes that remain, every CRC right, and an empty IEND at the end.
// `visit(name, dataOffset, dataLength)` sees each chunk.
template <typename Visit>
bool WalkChunks(const std::uint8_t* data, std::size_t length, Visit&& visit) {
  std::size_t at = 8;
  while (length - at >= 12) {
    const std::uint32_t size = Be32(data + at);
    const std::uint32_t name = Be32(data + at + 4);
    if (size > PNG_UINT_31_MAX || size > length - at - 12) return false;
    const std::uint8_t* typeAndData = data + at + 4;
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), typeAndData, size + 4);
    if (crc != Be32(typeAndData + 4 + size)) return false;
    visit(name, at + 8, static_cast<std::size_t>(size));
    at += 12 + static_cast<std::size_t>(size);
    if (name == NameIend) return size == 0;
  }
  return false;  // cut short before IEND
}

bool CheckLayout(const std::uint8_t* data, std::size_t length, ChunkLayout& layout) {
  ChunkLayout found;
  bool ok = WalkChunks(data, length, [&](std::uint32_t, std::size_t at, std::size_t size) {
    found.end = at + size + 4;
  });
  if (ok) layout = found;
  return ok;
}

// What libpng and zlib hold, counted: each block carries its size in front.
struct Ledger {
  std::size_t held = 0;        // libpng's and zlib's blocks
  std::size_t pixelBytes = 0;  // the output image
  std::size_t peak = 0;        // most of both at once
  void Note() { peak = std::max(peak, held + pixelBytes); }
};
constexpr std::size_t BlockHeader = alignof(std::max_align_t);

void* Take(Ledger& ledger, std::size_t size) {
  if (size > DecodeAllowance - ledger.held) return nullptr;
  auto* block = static_cast<std::uint8_t*>(std::malloc(size + BlockHeader));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &size, sizeof size);
  ledger.held += size;
  ledger.Note();
  return block + BlockHeader;
}

void Give(Ledger& ledger, void* pointer) {
  if (pointer == nullptr) return;
  auto* block = static_cast<std::uint8_t*>(pointer) - BlockHeader;
  std::size_t size = 0;
  std::memcpy(&size, block, sizeof size);
  ledger.held -= size;
  std::free(block);
}

png_voidp Allocate(png_structp png, png_alloc_size_t size) {
  return Take(*static_cast<Ledger*>(png_get_mem_ptr(png)), size);
}
void Release(png_structp png, png_voidp pointer) {
  Give(*static_cast<Ledger*>(png_get_mem_ptr(png)), pointer);
}
voidpf ZAllocate(voidpf ledger, uInt items, uInt size) {
  const std::uint64_t bytes = static_cast<std::uint64_t>(items) * size;
  return bytes > DecodeAllowance ? nullptr : Take(*static_cast<Ledger*>(ledger), bytes);
}
void ZRelease(voidpf ledger, voidpf pointer) {
  Give(*static_cast<Ledger*>(ledger), pointer);
}

// Bytes the filtered rows of the image take, every Adam7 pass counted.
std::uint64_t FilteredBytes(std::uint64_t width, std::uint64_t height, int bitsPerPixel,
                            bool interlaced) {
  struct Pass {
    int x0, dx, y0, dy;
  };
  static constexpr Pass adam7[] = {{0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8}, {2, 4, 0, 4},
                                   {0, 2, 2, 4}, {1, 2, 0, 2}, {0, 1, 1, 2}};
  static constexpr Pass whole[] = {{0, 1, 0, 1}};
  std::uint64_t bytes = 0;
  for (const Pass& p : interlaced ? std::span<const Pass>(adam7) : std::span<const Pass>(whole)) {
    const std::uint64_t w =
        width > static_cast<std::uint64_t>(p.x0) ? (width - p.x0 + p.dx - 1) / p.dx : 0;
    const std::uint64_t h =
        height > static_cast<std::uint64_t>(p.y0) ? (height - p.y0 + p.dy - 1) / p.dy : 0;
    if (w != 0) bytes += h * (1 + (w * bitsPerPixel + 7) / 8);
  }
  return bytes;
}

// Inflates the IDAT stream into a scratch buffer: true when it gives exactly
// `rowBytes` and then ends within StreamTailBytes, with nothing after it.
bool StreamFillsRowsExactly(const std::uint8_t* data, std::size_t end, std::uint64_t rowBytes,
                            Ledger& ledger) {
  z_stream z{};
  z.zalloc = ZAllocate;
  z.zfree = ZRelease;
  z.opaque = &ledger;
  if (inflateInit(&z) != Z_OK) return false;
  std::uint8_t scratch[16384];
  std::uint64_t produced = 0, tail = 0;
  bool ended = false, ok = true;
  WalkChunks(data, end, [&](std::uint32_t name, std::size_t at, std::size_t size) {
    if (name != NameIdat || !ok) return;
    z.next_in = const_cast<Bytef*>(data + at);
    z.avail_in = static_cast<uInt>(size);
    while (ok && z.avail_in > 0) {
      if (ended) {
        ok = false;  // data after the stream's end
        break;
      }
      const bool rowsFull = produced == rowBytes;
      const uInt room =
          rowsFull
              ? 1
              : static_cast<uInt>(std::min<std::uint64_t>(sizeof scratch, rowBytes - produced));
      z.next_out = scratch;
      z.avail_out = room;
      const uInt before = z.avail_in;
      const int status = inflate(&z, Z_NO_FLUSH);
      produced += room - z.avail_out;
      if (rowsFull) tail += before - z.avail_in;
      if (produced > rowBytes || tail > StreamTailBytes) ok = false;
      if (status == Z_STREAM_END) {
        ended = true;
      } else if (status != Z_OK && status != Z_BUF_ERROR) {
        ok = false;
      } else if (before == z.avail_in && room == z.avail_out) {
        break;  // no progress: needs the next chunk
      }
    }
  });
  inflateEnd(&z);
  return ok && ended && produced == rowBytes;
}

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
  Ledger ledger;
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~DecodeState() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// Indices (one byte each, in the last quarter of every row) to RGBA, in
// place from the left: pixel x is written over bytes 4x..4x+3, which hold no
// index not yet read. False for an index past the palette.
bool LookUpPalette(const DecodeState& st, platform_internal::Image& image) {
  png_colorp palette = nullptr;
  int entries = 0;
  if (png_get_PLTE(st.png, st.info, &palette, &entries) == 0) return false;
  png_bytep alphas = nullptr;
  int alphaCount = 0;
  png_get_tRNS(st.png, st.info, &alphas, &alphaCount, nullptr);
  const std::size_t width = static_cast<std::size_t>(image.width);
  for (int y = 0; y < image.height; ++y) {
    std::uint8_t* row = image.rgba.data() + width * 4 * y;
    for (std::size_t x = 0; x < width; ++x) {
      const int index = row[width * 3 + x];
      if (index >= entries) return false;
      row[4 * x] = palette[index].red;
      row[4 * x + 1] = palette[index].green;
      row[4 * x + 2] = palette[index].blue;
      row[4 * x + 3] = index < alphaCount ? alphas[index] : 255;
    }
  }
  return true;
}

bool Decode(DecodeState& st, MemoryReader& reader, const ChunkLayout& layout,
            platform_internal::Image& out) {
  if (setjmp(png_jmpbuf(st.png))) return false;

  png_set_read_fn(st.png, &reader, ReadFromMemory);
  png_set_benign_errors(st.png, 0);
  png_set_user_limits(st.png, MaxSpriteSide, MaxSpriteSide);
  png_set_chunk_malloc_max(st.png, DecodeAllowance);
  // Everything but IHDR, PLTE, tRNS, IDAT and IEND is skipped unread (an
  // unknown critical chunk still refuses the file).
  png_set_keep_unknown_chunks(st.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_set_check_for_invalid_index(st.png, 1);
  // A damaged ancillary chunk means a damaged file too.
  png_set_crc_action(st.png, PNG_CRC_DEFAULT, PNG_CRC_ERROR_QUIT);
  png_read_info(st.png, st.info);

  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colourType = 0, interlace = 0;
  png_get_IHDR(st.png, st.info, &width, &height, &bitDepth, &colourType, &interlace, nullptr,
               nullptr);
  if (!platform_internal::SpriteSizeAllowed(width, height)) return false;
  const int bitsPerPixel = png_get_channels(st.png, st.info) * bitDepth;
  const bool interlaced = interlace != PNG_INTERLACE_NONE;
  if (!StreamFillsRowsExactly(reader.data, layout.end,
                              FilteredBytes(width, height, bitsPerPixel, interlaced), st.ledger)) {
    return false;
  }
  const bool hasTrns = png_get_valid(st.png, st.info, PNG_INFO_tRNS) != 0;
  const bool hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || hasTrns;
  const bool indexed = colourType == PNG_COLOR_TYPE_PALETTE;

  if (indexed) {
    png_set_packing(st.png);  // one index a byte, looked up below
  } else {
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(st.png);
    if (hasTrns) png_set_tRNS_to_alpha(st.png);
    if (bitDepth == 16) png_set_strip_16(st.png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
      png_set_gray_to_rgb(st.png);
    }
    if (!hasAlpha) png_set_filler(st.png, 0xFF, PNG_FILLER_AFTER);
  }
  const int passes = png_set_interlace_handling(st.png);
  png_read_update_info(st.png, st.info);
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  // An indexed row is read into the last quarter of its RGBA row.
  const std::size_t readAt = indexed ? static_cast<std::size_t>(width) * 3 : 0;
  if (png_get_rowbytes(st.png, st.info) != rowBytes - readAt) return false;

  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.hasAlpha = hasAlpha;
  out.rgba.assign(rowBytes * height, 0);
  st.ledger.pixelBytes = out.rgba.size();
  st.ledger.Note();
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) {
      png_read_row(st.png, out.rgba.data() + rowBytes * y + readAt, nullptr);
    }
  }
  if (indexed && !LookUpPalette(st, out)) return false;
  // Reads on to IEND, checking the stream's end and the chunks after it.
  png_read_end(st.png, nullptr);
  return true;
}

}  // namespace

namespace platform_internal {

bool DecodePng(const std::uint8_t* data, std::size_t length, Image& out) {
  if (length < 8 || png_sig_cmp(data, 0, 8) != 0) return false;
  ChunkLayout layout;
  if (!CheckLayout(data, length, layout)) return false;
  DecodeState st;
  st.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, ErrorToJump, Silent, &st.ledger,
                                    Allocate, Release);
  if (st.png == nullptr) return false;
  st.info = png_create_info_struct(st.png);
  if (st.info == nullptr) return false;
  MemoryReader reader{data, layout.end, 0};
  Image image;
  const bool decoded = Decode(st, reader, layout, image);
  NoteDecodeCost(st.ledger.peak, st.ledger.pixelBytes, reader.offset);
  if (!decoded) return false;
  out = std::move(image);
  return true;
}

}  // namespace platform_internal
