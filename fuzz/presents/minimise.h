// A script played both ways and judged, and the shrinking of a script that
// differs to a smaller one that still does.
#pragma once

#include <cstdint>
#include <string>

#include "fuzz/presents/player.h"
#include "fuzz/presents/script.h"

namespace present_fuzz {

struct Outcome {
  std::string failure;   // a play could not run; nothing judged
  std::string pathName;  // the partial play's path
  bool differs = false;
  int frame = 0;             // where the first difference was seen
  std::string label;         // which picture
  std::string difference;    // DescribeDifference
  std::string damage;        // that present's damage on the partial path
  std::size_t compared = 0;  // pictures compared
  std::uint64_t presents = 0, partialPresents = 0;
};

// Plays scripts forced whole and on the partial path `path` (null: the
// stack's own; it must not be the whole path) and compares their pictures.
class Checker {
 public:
  Checker(Stage& stage, const char* path) : stage_(stage), path_(path) {}
  Outcome Check(const Script& script);

 private:
  Stage& stage_;
  const char* path_;
};

// Smaller and smaller scripts that still differ (frames after the first
// difference cut, then frames, ops and the quads' fields taken away or made
// plain), for about `seconds`; the smallest found.
Script Minimise(const Script& script, Checker& checker, double seconds);

}  // namespace present_fuzz
