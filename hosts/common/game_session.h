// One game on a host's machine, from start to end, the same on every host:
// plain, recorded or replayed. It owns the whole program (System) and what
// stands between it and the machine (the replay's recorder or player), so
// that a host writes only its machine and its loop: it makes a session,
// calls run() on the thread the game runs on, and reads the result.
//
//   GameSession session(machine, GameSession::record(data_dir, "1.0"));
//   const GameSession::Result result = session.run(&hooks);
//   ... result.ending, session.replay() ...
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "game/main_program.h"
#include "hosts/common/replay/replay_format.h"
#include "hosts/common/replay/replay_player.h"
#include "hosts/common/replay/replay_recorder.h"
#include "hosts/common/system.h"
#include "platform/data_files.h"
#include "platform/machine.h"

namespace velota {

class GameSession {
 public:
  // What the session plays and on which data.
  struct Plan {
    // The data files the game reads; none: it finds no file.
    std::unique_ptr<DataFiles> files;
    // The directory they are from, if they are a directory's (what a
    // failure's line names).
    std::filesystem::path data_directory;
    // Recorded, as this program: its name and version go into the replay.
    std::optional<std::string> record_as;
    // The recorded game played instead of the player's (it must outlive the
    // session).
    const Replay* replay = nullptr;
  };
  // The game on a directory's data, plain.
  static Plan play(std::filesystem::path data_dir);
  // The game on a directory's data, recorded as `program`.
  static Plan record(std::filesystem::path data_dir, std::string program);
  // A recorded game, replayed on these data files.
  static Plan replay(const Replay& replay, std::unique_ptr<DataFiles> files,
                     std::filesystem::path data_dir = {});

  struct Result {
    // How the program ended (gave_up where a machine gave up on a wait).
    Ending ending;
    // The data file in hand at the end (what a failure's line names).
    std::string file_at_end;
    // Something other than the game's end escaped it: a fault of this
    // program, in the exception's own words (empty when it had none); the
    // ending is then of no use (internal_error_line says it).
    std::optional<std::string> broken;
  };

  GameSession(Machine& machine, Plan plan);
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  // Plays the game to its end on the thread it is called on (the game's);
  // throws nothing. `hooks` see every frame after the recorder or player.
  Result run(GameHooks* hooks = nullptr);

  System& system() { return *system_; }
  // How the program ended, as far as it has (also during the run, on the
  // game's thread).
  std::optional<Ending> ending() const { return system_->ending(); }
  const std::filesystem::path& data_directory() const { return system_->data_directory; }

  // Recorded: the game as recorded so far, whole once run() returned.
  ReplayRecorder* recorder() { return recorder_ ? &*recorder_ : nullptr; }
  Replay recording() const;
  // Replayed: the player (to steer it), and whether the data files are
  // those the game was recorded with (data_fingerprint).
  ReplayPlayer* player() { return player_ ? &*player_ : nullptr; }
  const std::string& data_fingerprint();
  bool data_as_recorded();

 private:
  std::optional<ReplayRecorder> recorder_;
  std::optional<ReplayPlayer> player_;
  std::optional<System> system_;
  std::string program_;
  const Replay* replay_ = nullptr;
  std::optional<std::string> fingerprint_;
};

}  // namespace velota
