// The game's entry routine and the hooks through which a runner watches it.
#pragma once

namespace velota {

struct GameState;
struct Services;

// Called by the game at fixed points of its loop; the deterministic runner
// uses them to feed its key script and to log the state. All do nothing by default.
class GameHooks {
 public:
  virtual ~GameHooks() = default;
  // Just before update_frame runs frame `frame` (frames count from 1).
  virtual void before_frame(int /*frame*/) {}
  // After update_frame `frame` returned and next_frame_time is set.
  virtual void after_frame(int /*frame*/, const GameState& /*state*/) {}
  // Just before the Escape test at the end of a pass; `frames` run so far.
  virtual void end_of_pass(int /*frames*/) {}
  // For tests only: lets a test put the game into a state the keys and the
  // random outcomes would take long to reach (a score, a taxi on the road).
  // Called right after before_frame(frame), just before update_frame.
  virtual void prepare_frame(int /*frame*/, GameState& /*state*/) {}
};

// Runs the game until it ends the program (Failures::end_program or a
// failure report); never returns normally.
[[noreturn]] void main_program(Services& services, GameHooks* hooks = nullptr);

}  // namespace velota
