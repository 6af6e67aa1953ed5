// The game on the desktop: the machine on this (the main) thread, which owns
// SDL and presents, and the whole program, System::run, on a game thread.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>

#include "hosts/common/game_session.h"
#include "hosts/common/replay/replay_format.h"
#include "hosts/common/system.h"
#include "hosts/desktop/end_signals.h"
#include "hosts/desktop/sdl_machine.h"

namespace velota {

class DesktopApp {
 public:
  // The signals are taken over first, before SDL starts threads of its own.
  DesktopApp(const DesktopOptions& options, std::filesystem::path data_dir);

  // Runs the game to its end and returns the exit code: 1 when it ended
  // through a failure, which also leaves one plain line on standard error;
  // else 0. When standard output is not a terminal, the failure report and
  // that line are also shown in a message box, unless an end signal came;
  // one that comes while the box is up ends the program with that code.
  // One that comes after run() has returned, while the game is kept, is
  // taken as the end that already came.
  int run(GameHooks* hooks = nullptr);
  // The game as recorded so far (every game is): whole once run() returned.
  Replay replay() const { return session_.recording(); }
  // How the program ended, once run() returned.
  std::optional<Ending> ending() const { return session_.ending(); }
  // What keeps the game where the program would after run(), for an end
  // that never gets back there: the display's connection lost, which ends
  // the game as a closed window does, keeps it, and exits with 1.
  void keep_at_a_lost_display(std::function<void()> keep) { keep_ = std::move(keep); }

  SdlMachine& machine() { return machine_; }
  System& system() { return session_.system(); }

 private:
  void show_report_box(const std::string& line);
  [[noreturn]] void end_at_a_lost_display();

  EndSignals signals_;
  std::atomic<bool> signalled_{false};
  std::atomic<bool> game_done_{false};
  std::atomic<bool> keeping_{false};  // run() has returned
  std::atomic<int> exit_code_{0};     // set before game_done_
  std::function<void()> keep_;
  SdlMachine machine_;
  GameSession session_;  // recorded, between the game and the machine
};

}  // namespace velota
