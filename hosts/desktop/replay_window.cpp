#include "hosts/desktop/replay_window.h"

#include <pthread.h>

#include <cstdlib>
#include <iostream>
#include <thread>

#include "hosts/common/replay/replay_check.h"

namespace velota {

namespace {

constexpr int kExitReplayDiffers = 4;

}  // namespace

ReplayWindow::ReplayWindow(const DesktopOptions& options, std::filesystem::path data_dir,
                           const Replay& replay)
    : machine_(options), player_(machine_, replay), system_(player_, std::move(data_dir)) {
  player_.begin(system_.random);
  player_.on_machine_keys([this](std::uint8_t byte) { player_.steer(byte); });
  signals_.watch([this] {
    if (done_.load()) std::_Exit(0);
    machine_.request_end();
  });
}

int ReplayWindow::run() {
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
  if (!difference || (player_.stopped() && difference->frame == 0)) return 0;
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
