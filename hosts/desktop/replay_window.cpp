#include "hosts/desktop/replay_window.h"

#include <pthread.h>

#include <cstdlib>
#include <iostream>
#include <thread>

#include "hosts/common/replay_check.h"

namespace velota {

namespace {

constexpr int kExitNoWindow = 1;
constexpr int kExitReplayDiffers = 4;
// The window's title while it plays a replay, not a game.
constexpr const char* kReplayTitle = "Velota - replay";

}  // namespace

ReplayWindow::ReplayWindow(const DesktopOptions& options, std::filesystem::path data_dir,
                           const Replay& replay)
    : machine_(options),
      replay_(replay),
      player_(machine_, replay),
      system_(player_, std::move(data_dir)) {
  player_.begin(system_.random);
  player_.on_machine_keys([this](std::uint8_t byte) { player_.steer(byte); });
  signals_.watch([this] {
    if (done_.load()) std::_Exit(0);
    machine_.request_end();
  });
}

int ReplayWindow::run() {
  // Without a window there is nothing to watch: the machine has said why.
  if (machine_.window() == nullptr) return kExitNoWindow;
  SDL_SetWindowTitle(machine_.window(), kReplayTitle);
  std::thread game([this] {
    pthread_setname_np(pthread_self(), "velota-game");
    try {
      system_.run(&player_);
    } catch (const ProgramEnd&) {
      // Stopped during the termination steps: finish them.
      try {
        system_.terminate(false);
      } catch (...) {
      }
    } catch (const ReplayGaveUp&) {
      // Where the recorded run was given up on.
    }
    machine_.game_finished();
  });
  machine_.run_window();
  game.join();
  done_.store(true);
  const std::optional<ReplayDifference> difference = player_.difference();
  // A replay stopped early differs at its end, and only there.
  if (!difference || (player_.stopped() && difference->frame == 0)) {
    const ReplayEnd& end = replay_.end;
    if (difference) {
      std::cout << "The replay agreed with its recording as far as it was played: "
                << player_.frames() << " of " << end.frames << " frames." << std::endl;
    } else {
      std::cout << "The replay agrees with its recording: " << end.frames << " frames, best score "
                << end.best_score << " at level " << end.best_level << "." << std::endl;
    }
    return 0;
  }
  if (player_.stopped()) {
    ReplayDifference seen = *difference;
    seen.end.clear();
    std::cerr << "velota: the replay went otherwise than its recording: " << describe(seen)
              << std::endl;
  } else {
    std::cerr << "velota: the replay went otherwise than its recording: " << describe(*difference)
              << std::endl;
  }
  return kExitReplayDiffers;
}

}  // namespace velota
