// The program's two embedded images, each the complete bytes of a PNG file.
#pragma once

#include <cstddef>
#include <cstdint>

extern const std::uint8_t ButtonSheetImage[];  // 280 x 144 button sheet
extern const std::size_t ButtonSheetImageSize;  // its length in bytes
extern const std::uint8_t PointerImage[];       // 59 x 109 pointer
extern const std::size_t PointerImageSize;      // its length in bytes
