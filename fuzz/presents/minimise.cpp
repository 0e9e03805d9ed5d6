// Judging a script, and shrinking one that differs: delta debugging over
// frames, then over each frame's ops, then plainer values for each quad,
// each step kept only when the smaller script still differs.
#include "fuzz/presents/minimise.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>

namespace present_fuzz {

// Takes up to three plays. The forced whole redraw gives the reference hashes, the partial play is
// compared with them and stops at the first mismatch, and only then does a second whole play
// supply the picture to describe. A failure returns with differs still false, so callers must read
// failure before taking that for a match.
Outcome Checker::Check(const Script& script) {
  Outcome outcome;
  PlayOptions whole;
  whole.path = "whole";
  const PlayResult reference = Play(script, stage_, whole);
  if (!reference.failure.empty()) {
    outcome.failure = "forced whole: " + reference.failure;
    return outcome;
  }
  // BB_PRESENT is a request, so the path really taken is checked before its pictures serve as the
  // reference.
  if (reference.pathName != "whole") {
    outcome.failure = "BB_PRESENT=whole gave the " + reference.pathName + " path";
    return outcome;
  }
  PlayOptions partial;
  partial.path = path_;
  partial.reference = &reference.shots;
  const PlayResult played = Play(script, stage_, partial);
  outcome.pathName = played.pathName;
  if (!played.failure.empty()) {
    outcome.failure = "partial: " + played.failure;
    return outcome;
  }
  // Two whole plays would agree without testing anything, so this is a failure and not a match.
  if (played.pathName == "whole") {
    outcome.failure = "the stack offers no partial path";
    return outcome;
  }
  outcome.presents = played.presents;
  outcome.partialPresents = played.partialPresents;
  // The partial play stops at its first mismatch and may hold fewer shots: a mismatch at index 3
  // leaves 4 to go through. A pair adds 1 only when both shots are valid.
  for (std::size_t i = 0; i < played.shots.size() && i < reference.shots.size(); ++i) {
    outcome.compared += played.shots[i].valid && reference.shots[i].valid;
  }
  if (played.differsAt < 0) return outcome;
  // The whole redraw's picture there, played again up to it.
  PlayOptions again = whole;
  // The reference play left hashes but no kept picture; stopping at the same index makes the
  // counterpart of played.kept.
  again.stopAtShot = played.differsAt;
  const PlayResult want = Play(script, stage_, again);
  const Shot& shot = played.shots[played.differsAt];
  outcome.differs = true;
  outcome.frame = shot.frame;
  outcome.label = shot.label;
  outcome.damage = played.lastDamage;
  outcome.difference = DescribeDifference(script, played.kept, want.kept);
  if (outcome.difference.empty()) {
    // The whole redraw gave another picture the second time: not steady,
    // so not the partial path's doing.
    outcome.difference = "the whole redraw itself changed between two plays";
  }
  return outcome;
}

namespace {

using Clock = std::chrono::steady_clock;

struct Shrinker {
  Checker& checker;
  Clock::time_point deadline;
  int tries = 0;

  // Looked at between tries, so a try under way runs to its end and can overrun the deadline.
  bool Expired() const { return Clock::now() >= deadline; }
  bool StillDiffers(const Script& s) {
    ++tries;
    const Outcome outcome = checker.Check(s);
    // A trial that cannot be played is rejected, so shrinking does not drift from a difference to
    // a mere failure.
    return outcome.failure.empty() && outcome.differs;
  }

  // Delta debugging over `count` items: removes chunks of halving size while
  // the script without them still differs.
  void Reduce(Script& best, int count,
              const std::function<Script(const Script&, int, int)>& without,
              const std::function<int(const Script&)>& countOf) {
    // Eight items are tried in chunks of 4, 2 and 1. A count of 0 still gives a chunk of 1, but
    // the inner loop then has nothing to visit.
    for (int chunk = std::max(count / 2, 1); chunk >= 1 && !Expired(); chunk /= 2) {
      for (int start = 0; start < countOf(best) && !Expired();) {
        Script trial = without(best, start, chunk);
        if (StillDiffers(trial)) {
          // start stays put, because the items after the removed chunk have moved down to it.
          best = std::move(trial);
        } else {
          start += chunk;
        }
      }
    }
  }
};

bool IsQuad(const Op& op) {
  return op.kind == OpKind::Quad || op.kind == OpKind::Flood;
}

}  // namespace

Script Minimise(const Script& script, Checker& checker, double seconds) {
  Shrinker shrinker{checker,
                    Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000))};
  Script best = script;
  const Outcome first = checker.Check(best);
  if (!first.differs) return best;
  // A first difference in frame 4 leaves 5 frames, 0 to 4.
  best.frames.resize(first.frame + 1);
  // Frames, frame 0 (which makes the sprites) kept.
  shrinker.Reduce(
      best, static_cast<int>(best.frames.size()) - 1,
      [](const Script& s, int start, int chunk) {
        Script t = s;
        // Item 0 is frame 1, as frame 0 is outside the count: start 2 with chunk 2 erases frames 3
        // and 4. The last chunk is cut at the script's end.
        const int from = 1 + start,
                  to = std::min<int>(from + chunk, static_cast<int>(t.frames.size()));
        if (from < to) t.frames.erase(t.frames.begin() + from, t.frames.begin() + to);
        return t;
      },
      [](const Script& s) { return static_cast<int>(s.frames.size()) - 1; });
  // Each frame's ops.
  for (std::size_t f = 0; f < best.frames.size() && !shrinker.Expired(); ++f) {
    shrinker.Reduce(
        best, static_cast<int>(best.frames[f].ops.size()),
        [f](const Script& s, int start, int chunk) {
          Script t = s;
          auto& ops = t.frames[f].ops;
          const int to = std::min<int>(start + chunk, static_cast<int>(ops.size()));
          if (start < to) ops.erase(ops.begin() + start, ops.begin() + to);
          return t;
        },
        [f](const Script& s) {
          return f < s.frames.size() ? static_cast<int>(s.frames[f].ops.size()) : 0;
        });
  }
  // Plainer quads: the default blend pair, opaque, white, no offset.
  const std::function<void(Op&)> plainer[] = {
      [](Op& op) { op.blendSrc = BlendSrcAlpha, op.blendDst = BlendInvSrcAlpha; },
      [](Op& op) { op.alpha = 255; },
      [](Op& op) {
        for (QuadVertex& v : op.v) v.colour = 0x00FFFFFFu;
      },
      [](Op& op) {
        for (QuadVertex& v : op.v) v.z = 0;
      },
      [](Op& op) { op.count = std::min(op.count, 8193); },
  };
  for (std::size_t f = 0; f < best.frames.size() && !shrinker.Expired(); ++f) {
    for (std::size_t i = 0; i < best.frames[f].ops.size() && !shrinker.Expired(); ++i) {
      if (!IsQuad(best.frames[f].ops[i])) continue;
      for (const auto& change : plainer) {
        Script trial = best;
        change(trial.frames[f].ops[i]);
        // A try costs up to three plays, so a change that alters none of these fields is skipped:
        // a count of 500 stays 500 under the cap, while 20000 becomes 8193 and is tried.
        if (std::memcmp(&trial.frames[f].ops[i].v, &best.frames[f].ops[i].v,
                        sizeof(QuadVertex) * 4) == 0 &&
            trial.frames[f].ops[i].alpha == best.frames[f].ops[i].alpha &&
            trial.frames[f].ops[i].blendSrc == best.frames[f].ops[i].blendSrc &&
            trial.frames[f].ops[i].blendDst == best.frames[f].ops[i].blendDst &&
            trial.frames[f].ops[i].count == best.frames[f].ops[i].count) {
          continue;  // no change
        }
        if (shrinker.StillDiffers(trial)) best = std::move(trial);
      }
    }
  }
  std::printf("  (%d tries to shrink)\n", shrinker.tries);
  return best;
}

}  // namespace present_fuzz
