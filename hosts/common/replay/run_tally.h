// Where a run had got to, frame by frame, for a replay's end: the recorder
// and the player keep it alike, so that the two ends compare.
#pragma once

#include <cstdint>

#include "game/game_state.h"
#include "hosts/common/replay/replay_format.h"
#include "platform/machine.h"

namespace velota {

struct RunTally {
  int frames = 0;
  long score = 0;  // after the last frame
  int level = 1;
  long best_score = 0;  // the highest of the run (a lost game starts again)
  int best_level = 1;

  void after_frame(int frame, const GameState& state);
  // The end of the run, which ended so after `steps` steps.
  ReplayEnd end(const Ending& ending, std::int64_t steps) const;
};

}  // namespace velota
