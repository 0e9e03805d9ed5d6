// The sprite layer's program-wide state, shared by its source files: the
// registry of objects and the view rotation, in one record with one reset
// (ResetSprites). Nothing outside sprites/ includes this.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "sprites/sprites.h"

struct SpriteState {
  // The object list. It owns every object; keyed by address so that a freed
  // object is removed, and an address id checked, without a walk.
  std::unordered_map<const SpriteObject*, std::unique_ptr<SpriteObject>> objects;
  std::vector<SpriteObject*> table = std::vector<SpriteObject*>(1, nullptr);  // ObjectTable
  SpriteObject defaultObject{};
  Matrix3 viewRotation{};  // all zero until the first SetViewRotation
  // 1 on the diagonal and zeros of either sign elsewhere, as SetViewRotation
  // (0, 0, 0) leaves it: the projection may then skip the rotation.
  bool viewStraight = false;
  bool viewSet = false;    // SetViewRotation has run since the last reset
  const char* error = "";  // SpritesError
};

// Built on first use and never moved: a SpriteObject's layer cursor may point
// at its own list's end, which a move would leave dangling. Inline, so that
// the draws and lookups of every frame pay only the check that it is built.
inline SpriteState& TheSpriteState() {
  static SpriteState state;
  return state;
}
