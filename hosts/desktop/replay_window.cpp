#include "hosts/desktop/replay_window.h"

#include <pthread.h>

#include <cstdlib>
#include <iostream>
#include <thread>

#include "hosts/common/replay_check.h"
#include "input/scancodes.h"

namespace velota {

namespace {

constexpr int kExitReplayDiffers = 4;

}  // namespace

ReplayWindow::ReplayWindow(const DesktopOptions& options, std::filesystem::path data_dir,
                           const Replay& replay)
    : machine_(options), player_(machine_, replay), system_(player_, std::move(data_dir)) {
  player_.begin(system_.random);
  player_.on_machine_keys([this](std::uint8_t byte) { steer(byte); });
  signals_.watch([this] {
    if (done_.load()) std::_Exit(0);
    machine_.request_end();
  });
}

void ReplayWindow::steer(std::uint8_t byte) {
  // Presses only, one byte each (a cursor key's prefix does nothing here).
  switch (byte) {
    case 0x01:  // Escape
      stopped_ = true;
      player_.stop();
      break;
    case 0x19:  // P
      player_.set_paused(!player_.paused());
      break;
    case 0x02:  // 1
      player_.set_speed(1);
      break;
    case 0x03:  // 2
      player_.set_speed(2);
      break;
    case 0x05:  // 4
      player_.set_speed(4);
      break;
    case 0x09:  // 8
      player_.set_speed(8);
      break;
    default:
      break;
  }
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
  if (!difference || (stopped_ && difference->frame == 0)) return 0;
  if (stopped_) {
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
