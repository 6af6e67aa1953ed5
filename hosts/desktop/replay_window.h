// A recorded game played in the window, in real time and with its tones:
// the game is the recorded one, and the player's keys only steer the
// playing: Escape stops it, P pauses and goes on, 1, 2, 4 and 8 set the
// speed. Closing the window, Ctrl+C and SIGTERM stop it as Escape does.
#pragma once

#include <atomic>
#include <filesystem>

#include "hosts/common/game_session.h"
#include "hosts/common/replay/replay_format.h"
#include "hosts/desktop/end_signals.h"
#include "hosts/desktop/sdl_machine.h"

namespace velota {

class ReplayWindow {
 public:
  // The recording must outlive the window.
  ReplayWindow(const DesktopOptions& options, std::filesystem::path data_dir, const Replay& replay);

  // Plays it to its end or until stopped, in a window titled as a replay.
  // 0 when it agreed with its recording as far as it went, which standard
  // output says; 4, with one line on standard error, when it did not; 1
  // without a window (the machine has said why).
  int run();

 private:
  EndSignals signals_;
  std::atomic<bool> done_{false};
  SdlMachine machine_;
  const Replay& replay_;
  GameSession session_;  // replayed, between the game and the machine
};

}  // namespace velota
