#include "hosts/common/replay/replay_check.h"

#include <algorithm>
#include <utility>

#include "hosts/common/game_session.h"

namespace velota {

namespace {

// Virtual time that moves only in the waits; nothing shown, sounded or typed.
class QuietMachine : public Machine {
 public:
  Nanoseconds now() override { return now_; }
  double start_time_of_day() override { return 0.0; }
  void wait(Nanoseconds deadline, WaitFor /*why*/, int /*key*/) override {
    now_ = std::max(now_, deadline);
  }
  std::optional<std::uint8_t> keyboard_byte() override { return std::nullopt; }
  void key_entry_read(int /*code*/) override {}
  void show(const Picture& /*picture*/) override {}
  void speaker(std::span<const SpeakerChange> /*changes*/) override {}
  void write_output(std::string_view /*bytes*/) override {}
  bool console_is_interactive() override { return false; }
  void discard_typed_keys() override {}
  void read_key() override {}

 private:
  Nanoseconds now_ = 0;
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
  if (difference) return describe(*difference);
  return {};
}

ReplayVerdict check_replay(const Replay& replay, std::unique_ptr<DataFiles> files) {
  ReplayVerdict verdict;
  QuietMachine quiet;
  GameSession session(quiet, GameSession::replay(replay, std::move(files)));
  if (!session.data_as_recorded()) {
    verdict.other_data = true;
    return verdict;
  }
  // A run given up on stops where its recording did.
  session.run();
  verdict.difference = session.player()->difference();
  return verdict;
}

}  // namespace velota
