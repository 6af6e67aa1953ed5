// How many frames the whole game runs per second on the simulated machine,
// where virtual time costs nothing: the rules, the display, the tones and
// the keyboard, as the deterministic runner drives them. A run of N frames
// includes the start-up (all pictures read once); the 1-frame run shows
// what that costs alone.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/system.h"
#include "game/main_program.h"
#include "input/scancodes.h"
#include "platform/backends/sim/sim_machine.h"
#include "platform/image_buffer.h"

namespace velota {
namespace {

namespace fs = std::filesystem;

// A solid picture, padded with zeros to the count of values the game reads.
void write_picture(const fs::path& path, int w, int h, int attribute, std::size_t values) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h,
                                   static_cast<std::uint8_t>(attribute));
  ImageBuffer words = encode_image(w, h, pixels);
  words.resize(values, 0);
  std::string text;
  for (std::int16_t word : words) text += std::to_string(word) + "\r\n";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

fs::path game_data() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / "velota-bench-game-frames";
    fs::create_directories(d);
    struct P {
      const char* name;
      int w, h, a;
    };
    for (const P& p : {P{"spri", 40, 60, 7}, P{"spri2", 40, 60, 8}, P{"mask", 40, 60, 0},
                       P{"taxi2", 100, 50, 14}, P{"taxim2", 100, 50, 0}, P{"burn2", 100, 50, 12},
                       P{"burnm", 100, 50, 0}, P{"mol2", 16, 16, 13}, P{"molm2", 16, 16, 0},
                       P{"road", 80, 100, 4}, P{"roa", 80, 100, 8}, P{"roa2", 80, 100, 7},
                       P{"acropo", 639, 200, 3}, P{"egypt", 639, 200, 5}, P{"YORK", 639, 200, 6},
                       P{"tropic", 639, 200, 10}}) {
      const std::size_t values = p.w >= 639 ? 32002 : p.w == 16 ? 601 : 2601;
      write_picture(d / p.name, p.w, p.h, p.a, values);
    }
    return d;
  }();
  return dir;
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
  const fs::path data = game_data();
  for (auto _ : state) {
    SimMachine machine;
    System system(machine, data);
    Player player(machine, frames);
    const RunResult result = system.run(&player);
    if (result.end != EndReason::escape) state.SkipWithError(machine.output().c_str());
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames) * state.iterations(),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GameFrames)->Arg(1)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velota
