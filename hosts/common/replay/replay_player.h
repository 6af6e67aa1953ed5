// Plays a recorded game: stands between the game and a machine (the
// simulated one, or a window's) and answers the game's waits and keyboard
// reads as the recording says, step by step, while the machine below shows
// the pictures and sounds the tones. The game's clock moves as it did when
// it was recorded (replay_recorder.h); the machine's own waits pace it, so
// a window's plays in real time and the simulated one's at once.
//
// Every frame's state is checked against the recording's checkpoints and
// the end against its end record; the first difference is kept.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/main_program.h"
#include "hosts/common/replay/replay_format.h"
#include "hosts/common/replay/run_tally.h"
#include "platform/machine.h"
#include "platform/random.h"

namespace velota {

// Where a replay went its own way.
struct ReplayDifference {
  int frame = 0;       // the first frame whose state differs; 0 when only the end does
  std::string fields;  // the fields found to differ (at `fields_frame`), if known
  int fields_frame = 0;
  std::string end;  // how the end differs, if it does
};

class ReplayPlayer : public Machine, public GameHooks {
 public:
  // The recording must outlive the player.
  ReplayPlayer(Machine& inner, const Replay& replay, GameHooks* next = nullptr);

  void begin(const Random& random) { random_ = &random; }
  void set_next(GameHooks* next) { next_ = next; }

  // For a replay watched in a window: the machine's own keyboard bytes go
  // to `keys` (the game gets none of them), read at every step.
  void on_machine_keys(std::function<void(std::uint8_t)> keys) { machine_keys_ = std::move(keys); }
  // How fast the game's clock runs against the machine's (1 = as recorded).
  void set_speed(int speed);
  int speed() const { return speed_; }
  // Holds the game in its place until resumed; the machine's waits go on.
  void set_paused(bool paused) { paused_ = paused; }
  bool paused() const { return paused_; }
  // Ends the replay at its next step, as a closed window ends a game.
  void stop() { stop_ = true; }
  bool stopped() const { return stop_; }
  // What a watcher's key press does to the replay (on_machine_keys): Escape
  // stops it, P pauses it and goes on, 1, 2, 4 and 8 set the speed.
  void steer(std::uint8_t byte);

  // After the run: empty when every checkpoint and the end agree.
  std::optional<ReplayDifference> difference() const;
  // During the run: a checkpoint has already differed.
  bool differs() const { return difference_.has_value(); }
  // The end record of the game as it was replayed.
  ReplayEnd replayed_end() const;
  int frames() const { return tally_.frames; }

  // Machine
  Nanoseconds now() override { return clock_; }
  double start_time_of_day() override { return seconds_of(replay_.start_ns); }
  void wait(Nanoseconds deadline, WaitFor why, int key = 0) override;
  std::optional<std::uint8_t> keyboard_byte() override;
  // The recording holds the bytes as the game took them: nothing is held back.
  void key_entry_read(int /*code*/) override {}
  void key_wait_begins(int /*code*/) override {}
  bool can_show(int width, int height) override { return inner_.can_show(width, height); }
  void show(const Picture& picture) override { inner_.show(picture); }
  void speaker(std::span<const SpeakerChange> changes) override;
  void write_output(std::string_view bytes) override { inner_.write_output(bytes); }
  bool console_is_interactive() override { return false; }
  void discard_typed_keys() override {}
  void read_key() override {}
  // The recorded game's end is this run's: the machine below, which only
  // shows and sounds it, is not given the record.
  void record_ends_in(EndRecord* ends) override { ends_ = ends; }

  // GameHooks
  void before_frame(int frame) override;
  void after_frame(int frame, const GameState& state) override;
  void end_of_pass(int frames) override;

 private:
  // The recorded inputs of this step, but for early and late waits (which
  // `wait` takes itself); throws ProgramEnd where the recorded game was
  // ended by force (with gave_up where its machine gave up on it).
  // Returns the byte read at this step, if the recording has one.
  std::optional<std::uint8_t> take_step();
  void overrun();
  void poll_machine_keys();
  void record_end(const Ending& ending) {
    if (ends_) ends_->record(ending);
  }
  std::optional<Ending> ending() const { return ends_ ? ends_->ending() : std::nullopt; }
  // The machine's time at which the game's clock reads `game`.
  Nanoseconds machine_time(Nanoseconds game) const;
  void anchor_here();

  Machine& inner_;
  const Replay& replay_;
  GameHooks* next_;
  EndRecord* ends_ = nullptr;
  const Random* random_ = nullptr;
  Nanoseconds clock_ = 0;
  // The game's clock runs from anchor_game_ at the machine's anchor_machine_,
  // at speed_ times the machine's rate.
  Nanoseconds anchor_game_ = 0;
  Nanoseconds anchor_machine_ = 0;
  int speed_ = 1;
  bool paused_ = false;
  bool stop_ = false;
  std::function<void(std::uint8_t)> machine_keys_;
  std::vector<SpeakerChange> shifted_;
  std::int64_t step_ = 0;
  std::size_t next_input_ = 0;
  bool overrun_thrown_ = false;
  RunTally tally_;
  std::size_t next_fields_ = 0;
  std::optional<ReplayDifference> difference_;
};

}  // namespace velota
