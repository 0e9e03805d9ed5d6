// Plays a script through the platform's public operations on the real
// backend, on one present path, and takes the window's picture as the
// window system shows it after every present and every expose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/presents/script.h"

namespace present_fuzz {

// The window's client area, RGB, rows top first.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

// Where the window is shown, and how its picture is taken: the driver's
// half of a play.
class Stage {
 public:
  virtual ~Stage() = default;
  virtual Scope Offers() const = 0;
  // Once the window is open (SDL's window, as MainWindowHandle gives it).
  virtual bool Attach(void* sdlWindow, std::string* whyNot) = 0;
  virtual void Detach() {}
  // What the window shows now, all of it.
  virtual bool Grab(Picture& picture) = 0;
  // Whether Grab may be called in mid-frame without changing what the
  // platform does next.
  virtual bool GrabsMidFrame() const { return true; }
  // The window system repaints `part` (window pixels) and the platform has
  // taken the expose in.
  virtual void ExposePart(const Box& part) = 0;
  virtual void Hide() = 0;
  virtual void Show() = 0;
};

// One picture taken, where it was taken, and whether it counts: a picture
// of a window out of sight, or taken while the platform waits for its next
// present to repaint (which its contract allows), is not compared.
struct Shot {
  std::string label;
  int frame = 0;
  bool valid = false;
  std::uint64_t hash = 0;
};

struct PlayOptions {
  const char* path = nullptr;  // BB_PRESENT, or null for the stack's own choice
  // Shots of the whole redraw to compare against as they come; the play
  // stops at the first valid shot whose hash differs from a valid one there.
  const std::vector<Shot>* reference = nullptr;
  int stopAtShot = -1;  // stop after taking this shot, keeping its picture
};

struct PlayResult {
  std::string pathName;  // PresentPathName() once the screen opened
  std::string failure;   // why the play could not run; empty when it did
  std::vector<Shot> shots;
  int differsAt = -1;  // with a reference: the first shot that differs
  Picture kept;        // the picture of differsAt, or of stopAtShot
  std::uint64_t presents = 0, partialPresents = 0, pixelsRedrawn = 0;
  std::string lastDamage;  // the damage of the last present before the kept picture
};

PlayResult Play(const Script& script, Stage& stage, const PlayOptions& options);

// "" when equal, else the first differing pixel (window and screen
// coordinates, both colours), how many differ and their bounds.
std::string DescribeDifference(const Script& script, const Picture& got, const Picture& want);

std::uint64_t HashPicture(const Picture& picture);

}  // namespace present_fuzz
