#include "hosts/common/replay/replay_check.h"

#include <algorithm>
#include <utility>

#include "hosts/common/game_session.h"
#include "platform/failure.h"

namespace velota {

namespace {

// How often the check asks whether to go on, in the waits of the machine.
constexpr int kWaitsBetweenAsks = 1024;

// Virtual time that moves only in the waits; nothing shown, sounded or typed.
// It gives up on the run (as a machine gives up on a wait) once the player
// on it has found a difference, or where `go_on` says to stop.
class QuietMachine : public Machine {
 public:
  explicit QuietMachine(const std::function<bool()>& go_on) : go_on_(go_on) {}
  // The player standing on this machine, whose checkpoints it watches.
  void watch(const ReplayPlayer& player) { player_ = &player; }

  Nanoseconds now() override { return now_; }
  double start_time_of_day() override { return 0.0; }
  void wait(Nanoseconds deadline, WaitFor /*why*/, int /*key*/) override {
    now_ = std::max(now_, deadline);
    if (stopped_) return;
    if (player_ != nullptr && player_->differs()) stop();
    if (go_on_ && ++waits_ % kWaitsBetweenAsks == 0 && !go_on_()) {
      unfinished_ = true;
      stop();
    }
  }
  bool unfinished() const { return unfinished_; }
  std::optional<std::uint8_t> keyboard_byte() override { return std::nullopt; }
  void key_entry_read(int /*code*/) override {}
  void show(const Picture& /*picture*/) override {}
  void speaker(std::span<const SpeakerChange> /*changes*/) override {}
  void write_output(std::string_view /*bytes*/) override {}
  bool console_is_interactive() override { return false; }
  void discard_typed_keys() override {}
  void read_key() override {}

 private:
  void stop() {
    stopped_ = true;
    throw ProgramEnd{false, EndReason::gave_up};
  }

  const std::function<bool()>& go_on_;
  const ReplayPlayer* player_ = nullptr;
  Nanoseconds now_ = 0;
  std::int64_t waits_ = 0;
  bool stopped_ = false;
  bool unfinished_ = false;
};

}  // namespace

std::string describe(const ReplayDifference& difference) {
  std::string text;
  if (difference.frame > 0) {
    text = "the state differs from the recording at frame " + std::to_string(difference.frame);
    if (!difference.fields.empty()) {
      text += " (at frame " + std::to_string(difference.fields_frame) +
              " these fields differ: " + difference.fields + ")";
    }
  }
  if (!difference.end.empty()) text += (text.empty() ? "" : "; ") + difference.end;
  return text;
}

std::string ReplayVerdict::why() const {
  if (other_data) return "it was recorded with other data";
  if (unfinished) return "its check took too long";
  if (difference) return describe(*difference);
  return {};
}

ReplayVerdict check_replay(const Replay& replay, std::unique_ptr<DataFiles> files,
                           const std::function<bool()>& go_on) {
  ReplayVerdict verdict;
  QuietMachine quiet(go_on);
  GameSession session(quiet, GameSession::replay(replay, std::move(files)));
  if (!session.data_as_recorded()) {
    verdict.other_data = true;
    return verdict;
  }
  quiet.watch(*session.player());
  // A run given up on stops where its recording did.
  session.run();
  verdict.unfinished = quiet.unfinished();
  if (!verdict.unfinished) verdict.difference = session.player()->difference();
  return verdict;
}

}  // namespace velota
