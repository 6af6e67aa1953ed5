// How many frames the whole game runs per second on the simulated machine,
// where virtual time costs nothing: the rules, the display, the tones and
// the keyboard, as the deterministic runner drives them. A run of N frames
// includes the start-up (all pictures read once); the 1-frame run shows
// what that costs alone.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "game/main_program.h"
#include "hosts/common/system.h"
#include "hosts/sim/sim_machine.h"
#include "input/scancodes.h"
#include "tests/support/game_data.h"

namespace velota {
namespace {

// Small pictures of every kind the game loads, written once for all runs.
class GameData {
 public:
  GameData() { testing::write_game_data(dir_.path()); }
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  testing::TempDir dir_;
};

const std::filesystem::path& game_data() {
  static const GameData data;
  return data.path();
}

// Random walking, jumping and throwing; Space held so a game over restarts
// at once; Escape after the last frame.
class Player : public GameHooks {
 public:
  Player(SimMachine& machine, int frames) : machine_(machine), frames_(frames) {}
  void before_frame(int frame) override {
    if (frame == 1) send(Key::space, true);
    for (Key key : {Key::right, Key::left, Key::up, Key::left_alt}) {
      if (random_() % 4 == 0) send(key, (random_() & 1) != 0);
    }
  }
  void end_of_pass(int frames) override {
    if (frames >= frames_) send(Key::escape, true);
  }

 private:
  void send(Key key, bool pressed) { machine_.send_keyboard_bytes(set1_bytes(key, pressed)); }
  SimMachine& machine_;
  int frames_;
  std::mt19937 random_{7};
};

void BM_GameFrames(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  const std::filesystem::path& data = game_data();
  for (auto _ : state) {
    SimMachine machine;
    System system(machine, data);
    Player player(machine, frames);
    const Ending result = system.run(&player);
    if (result.reason != EndReason::escape) state.SkipWithError(machine.output().c_str());
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames) * state.iterations(),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GameFrames)->Arg(1)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velota
