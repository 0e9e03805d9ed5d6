// The present path and pacing for a stack (platform/present_choice.h).
#include "platform/present_choice.h"

#include <cctype>
#include <cstring>
#include <initializer_list>

namespace platform_internal {
namespace {

// Null matches no name, so an unset request or driver name fails each comparison in ChoosePresent;
// the match is exact, case included.
bool Is(const char* value, const char* name) {
  return value != nullptr && std::strcmp(value, name) == 0;
}

// `text` holds `word`, letters compared without case.
bool HoldsWord(const char* text, const char* word) {
  // Only `text` is lowered, so `word` must be given in lower case or it can never match.
  const std::size_t length = std::strlen(word);
  // Tries a match from each position: "llvmpipe" in "zink (llvmpipe" is found at offset 6.
  for (const char* at = text; *at != '\0'; ++at) {
    std::size_t i = 0;
    // The cast matters: tolower is undefined for negative char values other than EOF.
    while (i < length && at[i] != '\0' &&
           std::tolower(static_cast<unsigned char>(at[i])) == word[i]) {
      ++i;
    }
    if (i == length) return true;
  }
  return false;
}

}  // namespace

bool IsSoftwareRasteriser(const char* renderer) {
  // HoldsWord dereferences its text, so null has to be answered first; it counts as no software
  // rasteriser.
  if (renderer == nullptr) return false;
  for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer"}) {
    if (HoldsWord(renderer, name)) return true;
  }
  return false;
}

PresentChoice ChoosePresent(const StackReport& stack) {
  PresentChoice choice;
  const bool offscreen = Is(stack.videoDriver, "offscreen");
  // SDL's offscreen window is one pbuffer, which shows what is drawn into it.
  const bool copy = offscreen || (Is(stack.videoDriver, "x11") && stack.glx && stack.copySubBuffer);
  if (IsSoftwareRasteriser(stack.renderer) && !Is(stack.asked, "hardware")) {
    choice.path = copy ? PresentPath::Copy
                       : (stack.pictureLayout ? PresentPath::Picture : PresentPath::Whole);
  } else {
    choice.path = PresentPath::Swap;
  }
  // Requests come after the default and replace it only when the stack can take them: "copy"
  // without `copy` leaves the path unchanged.
  if (Is(stack.asked, "whole")) choice.path = PresentPath::Whole;
  if (Is(stack.asked, "copy") && copy) choice.path = PresentPath::Copy;
  if (Is(stack.asked, "picture") && stack.pictureLayout) choice.path = PresentPath::Picture;

  // Set after the requests, so that a renderer moved from Swap to Whole keeps Unknown.
  if (choice.path == PresentPath::Swap) {
    choice.age = offscreen         ? BackBufferAge::OneBuffer
                 : stack.bufferAge ? BackBufferAge::Queried
                                   : BackBufferAge::Unknown;
  }
  if (choice.path == PresentPath::Copy) {
    choice.pacing = FramePacing::Deadlines;
  } else if (Is(stack.videoDriver, "wayland")) {
    choice.pacing = FramePacing::FrameEvents;
  } else {
    choice.pacing = FramePacing::Retrace;
  }
  return choice;
}

}  // namespace platform_internal
