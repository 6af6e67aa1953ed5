// Records a game as it is played on any machine: stands between the game
// and the host's machine, passes everything through, and keeps what the
// game's course depends on (replay_format.h).
//
// It also gives the game the simulated machine's clock: time moves only in
// the waits, to their deadlines, so the game's answers do not depend on
// how long its own work took. A wait that a key ends early leaves the clock
// where it was; one the host returns from far too late (the machine was
// busy or asleep) moves it on to the host's time. Both are recorded, so a
// replay on the simulated machine gets the very same answers, whatever host
// recorded it. Cheap: a few counters a call, and a few bytes per key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/main_program.h"
#include "hosts/common/replay/replay_format.h"
#include "hosts/common/replay/run_tally.h"
#include "hosts/common/replay/state_digest.h"
#include "platform/failure.h"
#include "platform/machine.h"
#include "platform/random.h"

namespace velota {

// A host's wait that returns later than this past its deadline moves the
// game's clock on to the host's time.
inline constexpr Nanoseconds kMostLateWait = 250'000'000;

class ReplayRecorder : public Machine, public GameHooks {
 public:
  // `next` gets every hook after the recorder (the host's own, if any).
  explicit ReplayRecorder(Machine& inner, GameHooks* next = nullptr);

  // Before the run: the program's version, the data set's fingerprint
  // (data_fingerprint) and the random generator whose state the
  // checkpoints take.
  void begin(std::string program, std::string data, const Random& random);
  void set_next(GameHooks* next) { next_ = next; }

  // The recording so far, with its end record as the game stands now: a
  // game cut short still gives a whole file.
  Replay replay() const;

  // Machine
  Nanoseconds now() override { return clock_; }
  double start_time_of_day() override { return inner_.start_time_of_day(); }
  void wait(Nanoseconds deadline, WaitFor why, int key = 0) override;
  void nothing_due_before(Nanoseconds at) override { inner_.nothing_due_before(at + offset_); }
  std::optional<std::uint8_t> keyboard_byte() override;
  void key_entry_read(int code) override { inner_.key_entry_read(code); }
  void key_wait_begins(int code) override { inner_.key_wait_begins(code); }
  bool can_show(int width, int height) override { return inner_.can_show(width, height); }
  void show(const Picture& picture) override { inner_.show(picture); }
  void speaker(std::span<const SpeakerChange> changes) override;
  void write_output(std::string_view bytes) override { inner_.write_output(bytes); }
  bool console_is_interactive() override { return inner_.console_is_interactive(); }
  void discard_typed_keys() override { inner_.discard_typed_keys(); }
  void read_key() override { inner_.read_key(); }
  void record_ends_in(EndRecord* ends) override;

  // GameHooks
  void before_frame(int frame) override;
  void after_frame(int frame, const GameState& state) override;
  void end_of_pass(int frames) override;
  void prepare_frame(int frame, GameState& state) override;

 private:
  // How the game ended, as far as it has.
  std::optional<Ending> ending() const;
  // An end the host brought about during a call to it (recorded in the
  // run's record since `records_before`, or thrown) goes into the recording.
  void note_host_end(int records_before, const ProgramEnd* thrown);
  void add(ReplayInput input);

  Machine& inner_;
  GameHooks* next_;
  EndRecord* ends_ = nullptr;
  const Random* random_ = nullptr;
  Replay replay_;
  // The game's clock starts at 0 when the recorder is made, as the
  // simulated machine's does; the host's clock was at offset_ then.
  Nanoseconds offset_;
  Nanoseconds clock_ = 0;
  std::vector<SpeakerChange> shifted_;
  std::int64_t step_ = 0;
  std::optional<Ending> host_end_;  // the last end taken from the host
  RunTally tally_;
  StateFields last_state_;  // of the last frame, for the end
};

}  // namespace velota
