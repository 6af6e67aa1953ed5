// The memory-image load over any bytes: the first two are the offset to load
// to, the rest is the file. The pure copy is checked against the format
// worked out here, and the load through a real file and the display memory
// against the pure copy.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "assets/input_file.h"
#include "assets/memory_image.h"
#include "hosts/common/posix_data_files.h"
#include "hosts/sim/sim_machine.h"
#include "platform/display.h"
#include "platform/failure.h"
#include "tests/support/game_data.h"

namespace {

void check(bool holds) {
  if (!holds) __builtin_trap();
}

constexpr std::size_t kMemory = 65536;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velota;
  if (size < 2) return 0;
  const auto offset = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
  const std::span<const std::uint8_t> file(data + 2, size - 2);

  // What the format says.
  std::vector<std::uint8_t> expected(kMemory, 0);
  bool complete = false;
  if (file.size() >= 7) {
    const std::size_t length = file[5] | (file[6] << 8);
    const std::size_t present = std::min(length, file.size() - 7);
    complete = present == length;
    for (std::size_t i = 0; i < present; ++i) {
      if (offset + i < kMemory) expected[offset + i] = file[7 + i];
    }
  }

  std::vector<std::uint8_t> memory(kMemory, 0);
  const MemoryImageCopy copy = copy_memory_image(file, memory, offset);
  check(copy.complete == complete);
  check(memory == expected);

  // The same through a file of the directory and the display memory.
  static velota::testing::TempDir dir;
  velota::testing::write_file(dir.path() / "OUTRO.BAS",
                              {reinterpret_cast<const char*>(file.data()), file.size()});
  SimMachine machine;
  Failures failures(machine);
  failures.arm_failure_trap();
  Display display(machine, failures);
  display.set_screen_mode(13);
  PosixDataFiles host(dir.path());
  InputFiles files(failures, host);
  int failed = 0;
  try {
    files.load_memory_image("outro.bas", 0xA000, offset, display);
  } catch (const TrappedFailure& trapped) {
    failed = trapped.number;
  }
  check(failed == (complete ? 0 : failure::bad_file_mode));
  const std::span<const std::uint8_t> shown = display.memory13();
  check(std::equal(shown.begin(), shown.end(), expected.begin(), expected.end()));
  return 0;
}
