/*
 * Plays a recording on a thread of its own while the calling thread runs the window loop. The
 * machine's key bytes go to the session's player as steering, and signals ask the machine to end.
 * After both threads meet again, run() turns the session's result and the player's difference into
 * a message and an exit code.
 */
#include "hosts/desktop/replay_window.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <thread>

#include "hosts/common/plain_failure.h"
#include "hosts/common/posix_data_files.h"
#include "hosts/common/replay/replay_check.h"
#include "hosts/desktop/this_thread.h"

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
      session_(machine_,
               GameSession::replay(replay, std::make_unique<PosixDataFiles>(data_dir), data_dir)) {
  ReplayPlayer& player = *session_.player();
  player.on_machine_keys([&player](std::uint8_t byte) { player.steer(byte); });
  // Once run() has joined the game, no loop is left to act on an end request, so a signal then
  // ends the process directly.
  signals_.watch([this] {
    if (done_.load()) std::_Exit(0);
    machine_.request_end();
  });
}

int ReplayWindow::run() {
  // Without a window there is nothing to watch: the machine has said why.
  if (machine_.window() == nullptr) return kExitNoWindow;
  SDL_SetWindowTitle(machine_.window(), kReplayTitle);
  GameSession::Result result;
  std::thread game([&] {
    name_this_thread("velota-game");
    result = session_.run();
    machine_.game_finished();
  });
  // Returns only after game_finished(), which follows the write to result; the join orders that
  // write before the reads below.
  machine_.run_window();
  game.join();
  done_.store(true);
  if (result.broken) {
    std::cerr << internal_error_line("velota", *result.broken) << std::endl;
    return kExitInternalError;
  }
  const ReplayPlayer& player = *session_.player();
  const std::optional<ReplayDifference> difference = player.difference();
  // A replay stopped early differs at its end, and only there.
  if (!difference || (player.stopped() && difference->frame == 0)) {
    const ReplayEnd& end = replay_.end;
    // A difference here is the early stop alone: stopped after 300 of 1000 frames, it prints both
    // numbers and returns 0.
    if (difference) {
      std::cout << "The replay agreed with its recording as far as it was played: "
                << player.frames() << " of " << end.frames << " frames." << std::endl;
    } else {
      std::cout << "The replay agrees with its recording: " << end.frames << " frames, best score "
                << end.best_score << " at level " << end.best_level << "." << std::endl;
    }
    return 0;
  }
  // A frame differed before the stop. The end differs too, but because of the stop, so it is left
  // out of the description.
  if (player.stopped()) {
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
