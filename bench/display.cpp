// What one frame costs on the display: the page copy that presents it, the
// road strip put back with Copy (kept decoded, or decoded again), and a
// sprite drawn as mask (And) then picture (Or). The monitor is a machine that ignores what it is
// shown, so the figures are the display's own.
#include "platform/display.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/failure.h"
#include "platform/image_buffer.h"

namespace velota {
namespace {

class BlindMachine : public Machine {
 public:
  Nanoseconds now() override { return 0; }
  double start_time_of_day() override { return 0; }
  void wait(Nanoseconds, WaitFor, int) override {}
  std::optional<std::uint8_t> keyboard_byte() override { return std::nullopt; }
  void key_entry_read(int /*code*/) override {}
  void show(const Picture& picture) override { benchmark::DoNotOptimize(picture.pixels.data()); }
  void speaker(std::span<const SpeakerChange>) override {}
  void write_output(std::string_view) override {}
  bool console_is_interactive() override { return false; }
  void discard_typed_keys() override {}
  void read_key() override {}
};

ImageBuffer patterned(int w, int h, int seed) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = static_cast<std::uint8_t>((i * 7 + i / 13 + seed) % 16);
  }
  return encode_image(w, h, pixels);
}

struct Bench {
  BlindMachine machine;
  Failures failures{machine};
  Display display{machine, failures};
  Bench() { display.set_screen_mode(9, 1, 0); }
};

// copy_page copies only the rows drawn since the pages were last made
// equal: the whole page drawn (a fill) and copied, the fill alone, and a
// copy with nothing drawn.
void BM_FillAndCopyPage(benchmark::State& state) {
  Bench b;
  int colour = 0;
  for (auto _ : state) {
    b.display.fill_box(0, 0, 639, 349, ++colour & 15);
    b.display.copy_page(1, 0);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 640 * 350);
}
BENCHMARK(BM_FillAndCopyPage);

void BM_FillPage(benchmark::State& state) {
  Bench b;
  int colour = 0;
  for (auto _ : state) {
    b.display.fill_box(0, 0, 639, 349, ++colour & 15);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 640 * 350);
}
BENCHMARK(BM_FillPage);

void BM_CopyPageNothingDrawn(benchmark::State& state) {
  Bench b;
  for (auto _ : state) {
    b.display.copy_page(1, 0);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyPageNothingDrawn);

void BM_MemcpyOfAPage(benchmark::State& state) {
  std::vector<std::uint8_t> from(640 * 350, 3), to(640 * 350);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 640 * 350);
}
BENCHMARK(BM_MemcpyOfAPage);

void BM_PutRoadStripCopy(benchmark::State& state) {
  Bench b;
  const ImageBuffer strip = patterned(639, 121, 1);
  for (auto _ : state) {
    b.display.put_image(1, 130, strip, PutMode::Copy);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 639 * 121);
}
BENCHMARK(BM_PutRoadStripCopy);

// The same with one word of the picture changed before every draw, so that
// it is decoded again each time (the loaders refill buffers in place).
void BM_PutRoadStripCopyChanged(benchmark::State& state) {
  Bench b;
  ImageBuffer strip = patterned(639, 121, 1);
  for (auto _ : state) {
    strip[100] = static_cast<std::int16_t>(strip[100] ^ 1);
    b.display.put_image(1, 130, strip, PutMode::Copy);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 639 * 121);
}
BENCHMARK(BM_PutRoadStripCopyChanged);

void BM_PutSpriteAndThenOr(benchmark::State& state) {
  Bench b;
  const ImageBuffer mask = patterned(80, 100, 2);
  const ImageBuffer sprite = patterned(80, 100, 3);
  for (auto _ : state) {
    b.display.put_image(301, 200, mask, PutMode::And);
    b.display.put_image(301, 200, sprite, PutMode::Or);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 2 * 80 * 100);
}
BENCHMARK(BM_PutSpriteAndThenOr);

}  // namespace
}  // namespace velota
