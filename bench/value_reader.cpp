// The value reader over a load's worth of values (59,214 decimal words, one
// a line with CR LF, as the picture files hold them), against std::from_chars
// over the same text; and the same through files of a directory.
#include "assets/value_reader.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "assets/input_file.h"
#include "hosts/common/posix_data_files.h"
#include "hosts/sim/sim_machine.h"
#include "platform/failure.h"
#include "tests/support/game_data.h"

namespace {

constexpr int kValues = 59'214;

// Picture words: the pixel planes take every 16-bit pattern; a fixed seed
// keeps the runs comparable.
const std::string& load_text() {
  static const std::string text = [] {
    std::mt19937 random(2601);
    std::uniform_int_distribution<int> word(-32768, 32767);
    std::string out;
    for (int i = 0; i < kValues; ++i) {
      out += std::to_string(word(random));
      out += "\r\n";
    }
    return out;
  }();
  return text;
}

std::span<const std::uint8_t> load_bytes() {
  const std::string& text = load_text();
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

void BM_ValueReader(benchmark::State& state) {
  const auto bytes = load_bytes();
  for (auto _ : state) {
    velota::ValueReader reader(bytes);
    std::int32_t sum = 0;
    for (int i = 0; i < kValues; ++i) sum += reader.read_integer().value;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kValues);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_ValueReader);

void BM_FromChars(benchmark::State& state) {
  const std::string& text = load_text();
  for (auto _ : state) {
    const char* p = text.data();
    const char* const end = text.data() + text.size();
    std::int32_t sum = 0;
    for (int i = 0; i < kValues; ++i) {
      std::int16_t value = 0;
      p = std::from_chars(p, end, value).ptr + 2;  // behind the CR LF
      sum += value;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kValues);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_FromChars);

// Thirteen files in the sizes of the first scene's load list, opened and read
// through the data-file service, as every start and restart does.
void BM_LoadListThroughFiles(benchmark::State& state) {
  const velota::testing::TempDir temp;
  const std::filesystem::path& dir = temp.path();
  const std::vector<int> counts = {2601, 2601, 2601, 2601, 2601, 2601, 32002,
                                   601,  601,  2601, 2601, 2601, 2601};
  const std::string& text = load_text();
  std::size_t at = 0;
  for (std::size_t f = 0; f < counts.size(); ++f) {
    std::size_t end = at;
    for (int v = 0; v < counts[f]; ++v) end = text.find('\n', end) + 1;
    std::ofstream(dir / ("file" + std::to_string(f)), std::ios::binary)
        << text.substr(at, end - at);
    at = end;
  }
  velota::SimMachine machine;
  velota::Failures failures(machine);
  velota::PosixDataFiles host(dir);
  velota::InputFiles files(failures, host);
  std::vector<std::int16_t> buffer(32002);
  for (auto _ : state) {
    for (std::size_t f = 0; f < counts.size(); ++f) {
      velota::read_image_file(files, "FILE" + std::to_string(f), buffer, counts[f]);
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_LoadListThroughFiles);

}  // namespace
