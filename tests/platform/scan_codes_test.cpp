// The SDL scancode -> PC scan code table behind the keyboard snapshots.
#include <SDL_keyboard.h>
#include <gtest/gtest.h>

#include <map>

#include "platform/platform.h"
#include "platform/testing.h"

namespace {

TEST(ScanCodes, KeysTheProgramListensTo) {
  struct Row {
    SDL_Scancode sdl;
    int pc;
  };
  const Row rows[] = {
      {SDL_SCANCODE_ESCAPE, ScanEscape},
      {SDL_SCANCODE_TAB, ScanTab},
      {SDL_SCANCODE_RETURN, ScanReturn},
      {SDL_SCANCODE_LSHIFT, ScanLeftShift},
      {SDL_SCANCODE_RSHIFT, ScanRightShift},
      {SDL_SCANCODE_SPACE, ScanSpace},
      {SDL_SCANCODE_A, 30},
      {SDL_SCANCODE_F1, 59},
      {SDL_SCANCODE_F12, 88},
      {SDL_SCANCODE_UP, 200},
      {SDL_SCANCODE_KP_ENTER, 156},
      {SDL_SCANCODE_RCTRL, 157},
  };
  // The key name in the message tells which row failed.
  for (const Row& r : rows) EXPECT_EQ(PcScanCodeOf(r.sdl), r.pc) << SDL_GetScancodeName(r.sdl);
  // 0 stands for a key without a PC code; the next test skips such keys on the strength of this.
  EXPECT_EQ(PcScanCodeOf(SDL_SCANCODE_UNKNOWN), 0);
}

TEST(ScanCodes, NoTwoKeysShareACode) {
  std::map<int, int> owner;  // PC code -> SDL scancode
  // Starts at 1 because scancode 0 is SDL_SCANCODE_UNKNOWN.
  for (int sdl = 1; sdl < SDL_NUM_SCANCODES; ++sdl) {
    const int pc = PcScanCodeOf(sdl);
    if (pc == 0) continue;
    EXPECT_LT(pc, 255) << "code 255 is outside what KeyReleased(-1) watches";
    // On a duplicate, emplace keeps the first entry and returns it with fresh false, so it->second
    // names the key that took the code earlier and the message can show both.
    auto [it, fresh] = owner.emplace(pc, sdl);
    EXPECT_TRUE(fresh) << SDL_GetScancodeName(static_cast<SDL_Scancode>(sdl)) << " and "
                       << SDL_GetScancodeName(static_cast<SDL_Scancode>(it->second))
                       << " both give " << pc;
  }
  // The whole main block, function keys, keypad and navigation keys at least.
  EXPECT_GE(owner.size(), 104u);
}

}  // namespace
