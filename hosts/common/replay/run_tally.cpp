/*
 * Keeps the latest frame's score and level beside the run's best, and packs them with the ending
 * and step count into a ReplayEnd.
 */
#include "hosts/common/replay/run_tally.h"

#include "hosts/common/replay/state_digest.h"

namespace velota {

void RunTally::after_frame(int frame, const GameState& state) {
  frames = frame;
  score = static_cast<long>(state.score);
  level = level_of(state.speed_up);
  // A tie keeps the earlier level: 500 at level 3 stays when 500 comes again at level 4.
  if (score > best_score) {
    best_score = score;
    best_level = level;
  }
}

ReplayEnd RunTally::end(const Ending& ending, std::int64_t steps) const {
  return {.reason = ending.reason,
          .failure = ending.failure,
          .frames = frames,
          .steps = steps,
          .score = score,
          .level = level,
          .best_score = best_score,
          .best_level = best_level};
}

}  // namespace velota
