// Speaker rendering speed: samples per second for the sounds the game makes.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/band_limited_step.h"
#include "platform/pc_timer.h"
#include "platform/speaker_renderer.h"

namespace velota {
namespace {

constexpr Nanoseconds kMs = 1'000'000;
constexpr int kBlock = 512;  // a typical audio callback

// A footstep every 55 ms (10.3 ms of a pitch that walks up), like a walking player.
std::vector<SpeakerChange> footsteps(int count) {
  std::vector<SpeakerChange> changes;
  for (int i = 0; i < count; ++i) {
    const Nanoseconds at = i * 55 * kMs;
    changes.push_back(
        {at, static_cast<std::uint32_t>(pc_timer::pitch_clock / (68 + 20 * (i % 30)))});
    changes.push_back({at + 10'300'000, 0});
  }
  return changes;
}

void render_blocks(benchmark::State& state, const std::vector<SpeakerChange>& changes) {
  SpeakerRenderer renderer;
  renderer.schedule(changes);
  std::vector<std::int16_t> block(kBlock);
  for (auto _ : state) {
    renderer.render(block);
    benchmark::DoNotOptimize(block.data());
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
  state.SetLabel("items = samples");
}

void BM_Silence(benchmark::State& state) { render_blocks(state, {}); }

void BM_SteadyTone(benchmark::State& state) {
  render_blocks(state, {{0, static_cast<std::uint32_t>(state.range(0))}});
}

void BM_Footsteps(benchmark::State& state) { render_blocks(state, footsteps(100000)); }

// What a new renderer costs (the desktop makes one at every re-anchor of
// its sound), and what building a step table would cost each time.
void BM_NewRenderer(benchmark::State& state) {
  for (auto _ : state) {
    SpeakerRenderer renderer;
    benchmark::DoNotOptimize(&renderer);
  }
}

void BM_StepTable(benchmark::State& state) {
  for (auto _ : state) {
    const BandLimitedStep step(32, 1.0 / 3.0);
    benchmark::DoNotOptimize(step.at(0.5));
  }
}

BENCHMARK(BM_Silence);
BENCHMARK(BM_NewRenderer);
BENCHMARK(BM_StepTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SteadyTone)
    ->Arg(pc_timer::pitch_clock / 440)
    ->Arg(pc_timer::pitch_clock / 4000)
    ->Arg(60);
BENCHMARK(BM_Footsteps);

}  // namespace
}  // namespace velota
