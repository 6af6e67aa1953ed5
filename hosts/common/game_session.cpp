#include "hosts/common/game_session.h"

#include <exception>
#include <utility>

#include "hosts/common/posix_data_files.h"
#include "hosts/common/replay/state_digest.h"
#include "platform/failure.h"

namespace velota {

GameSession::Plan GameSession::play(std::filesystem::path data_dir) {
  Plan plan;
  plan.files = std::make_unique<PosixDataFiles>(data_dir);
  plan.data_directory = std::move(data_dir);
  return plan;
}

GameSession::Plan GameSession::record(std::filesystem::path data_dir, std::string program) {
  Plan plan = play(std::move(data_dir));
  plan.record_as = std::move(program);
  return plan;
}

GameSession::Plan GameSession::replay(const Replay& replay, std::unique_ptr<DataFiles> files,
                                      std::filesystem::path data_dir) {
  Plan plan;
  plan.files = std::move(files);
  plan.data_directory = std::move(data_dir);
  plan.replay = &replay;
  return plan;
}

GameSession::GameSession(Machine& machine, Plan plan) : replay_(plan.replay) {
  // The chain from the game to the host: the game's machine is the
  // recorder or the player, which stands in front of the host's.
  Machine* game_machine = &machine;
  if (replay_) {
    game_machine = &player_.emplace(machine, *replay_);
  } else if (plan.record_as) {
    program_ = std::move(*plan.record_as);
    game_machine = &recorder_.emplace(machine);
  }
  system_.emplace(*game_machine, std::move(plan.files));
  system_->data_directory = std::move(plan.data_directory);
}

const std::string& GameSession::data_fingerprint() {
  if (!fingerprint_) fingerprint_ = velota::data_fingerprint(system_->data_files());
  return *fingerprint_;
}

bool GameSession::data_as_recorded() { return replay_ && data_fingerprint() == replay_->data; }

Replay GameSession::recording() const { return recorder_ ? recorder_->replay() : Replay{}; }

GameSession::Result GameSession::run(GameHooks* hooks) {
  GameHooks* first = hooks;
  if (recorder_) {
    // The data's fingerprint is read here, on the game's thread, not before
    // the host may start.
    recorder_->begin(program_, data_fingerprint(), system_->random);
    recorder_->set_next(hooks);
    first = &*recorder_;
  } else if (player_) {
    player_->begin(system_->random);
    player_->set_next(hooks);
    first = &*player_;
  }
  Result result;
  EndRecord& ends = system_->failures.ends();
  try {
    try {
      system_->run(first);
    } catch (const ProgramEnd& end) {
      // The host's end reached the game during its termination steps
      // (thrown once): finish them, unless the machine gave up.
      ends.record({end.reason});
      if (end.reason != EndReason::gave_up) system_->terminate(false);
    }
  } catch (const ProgramEnd& end) {
    ends.record({end.reason});
  } catch (const std::exception& fault) {
    result.broken = fault.what();
  } catch (...) {
    result.broken = "";
  }
  result.ending = system_->ending().value_or(Ending{});
  result.file_at_end = system_->file_at_end;
  return result;
}

}  // namespace velota
