// make-art: draws assets/button_sheet.png and assets/pointer.png, and the
// program's icon in its sizes, assets/icons/button-bench-SIZE.png.
//
//   make-art OUTPUT_DIR [--font FILE] [--icc FILE]
//
// The output depends only on the code, the font file, the colour profile and
// the library versions: running it again gives the same bytes.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "art.h"

namespace {

const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf";
const char* kDefaultProfile = "/usr/share/color/icc/sRGB.icc";

// Densities as the two images have always declared them (about 96 dpi);
// the program ignores them.
constexpr std::uint32_t kSheetPixelsPerMetre = 3779;
constexpr std::uint32_t kPointerPixelsPerMetre = 3780;

int Fail(const std::string& message) {
  std::fprintf(stderr, "make-art: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string outputDir, fontPath = kDefaultFont, profilePath = kDefaultProfile;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--font") == 0 && i + 1 < argc) {
      fontPath = argv[++i];
    } else if (std::strcmp(argv[i], "--icc") == 0 && i + 1 < argc) {
      profilePath = argv[++i];
    } else if (argv[i][0] != '-' && outputDir.empty()) {
      outputDir = argv[i];
    } else {
      outputDir.clear();
      break;
    }
  }
  if (outputDir.empty()) return Fail("usage: make-art OUTPUT_DIR [--font FILE] [--icc FILE]");

  std::vector<std::uint8_t> profile;
  if (!ReadFileBytes(profilePath, &profile)) return Fail("cannot read " + profilePath);
  std::string notSrgb = CheckSrgbProfile(profile);
  if (!notSrgb.empty()) return Fail(profilePath + " is not an sRGB profile: " + notSrgb);

  Image sheet = DrawButtonSheet(fontPath);
  if (sheet.rgba.empty()) return Fail("cannot load the font " + fontPath);
  Image pointer = DrawPointer();

  std::string sheetPath = outputDir + "/button_sheet.png";
  std::string pointerPath = outputDir + "/pointer.png";
  if (!WritePng(sheetPath, sheet, kSheetPixelsPerMetre, profile)) {
    return Fail("cannot write " + sheetPath);
  }
  if (!WritePng(pointerPath, pointer, kPointerPixelsPerMetre, profile)) {
    return Fail("cannot write " + pointerPath);
  }
  const std::string iconDir = outputDir + "/icons";
  if (mkdir(iconDir.c_str(), 0755) != 0 && errno != EEXIST) return Fail("cannot make " + iconDir);
  for (int size : kIconSizes) {
    std::string iconPath = iconDir + "/button-bench-" + std::to_string(size) + ".png";
    if (!WritePng(iconPath, DrawIcon(size), kSheetPixelsPerMetre, profile)) {
      return Fail("cannot write " + iconPath);
    }
  }
  return 0;
}
