/*
 * Checks the memory-image load at two levels, both fed by files that image_file builds. The
 * CopyMemoryImageTest cases hand the bytes straight to copy_memory_image with a 16-byte memory and
 * look at the count, the complete flag and the bytes written. The LoadMemoryImageTest cases put a
 * file into a temporary directory and load it by name into the display memory. There a failure
 * arrives as a thrown TrappedFailure, which load_failure turns into a number to compare.
 */
#include "assets/memory_image.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/input_file.h"
#include "hosts/common/posix_data_files.h"
#include "hosts/sim/sim_machine.h"
#include "platform/display.h"
#include "platform/failure.h"
#include "tests/support/game_data.h"

namespace velota {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A memory-image file: marker, saved segment and offset, L, then the body.
Bytes image_file(const Bytes& body, std::uint16_t length, std::uint8_t marker = 0xFD,
                 std::uint16_t saved_segment = 0xA000, std::uint16_t saved_offset = 0) {
  // The length is not checked against body.size(), so a test can announce more than the file holds
  // (300 for 3 bytes) or less (5 for 8 bytes).
  Bytes file;
  file.reserve(7 + body.size());  // GCC 12 misreads a grow-by-insert from 7 bytes as out of bounds
  // Each word is stored low byte first: 0xA000 becomes 0x00, 0xA0, and a length of 300 becomes
  // 0x2C, 0x01.
  file = {marker,
          static_cast<std::uint8_t>(saved_segment),
          static_cast<std::uint8_t>(saved_segment >> 8),
          static_cast<std::uint8_t>(saved_offset),
          static_cast<std::uint8_t>(saved_offset >> 8),
          static_cast<std::uint8_t>(length),
          static_cast<std::uint8_t>(length >> 8)};
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

// Starting at 1 keeps the first copied byte apart from the zeros the memory starts with.
Bytes counting(std::size_t n, std::uint8_t first = 1) {
  Bytes bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
  return bytes;
}

TEST(CopyMemoryImageTest, CopiesTheBodyAsTheHeaderSays) {
  struct Case {
    const char* name;
    Bytes file;
    std::uint16_t offset;
    // Counts body bytes the file could give, up to its length, even those that fall past the end
    // of memory: 4 at offset 14 of 16.
    std::size_t copied;
    // False only when the file ends before its header or its announced length does; a memory that
    // is too small leaves it true.
    bool complete;
    Bytes memory_start;  // the first bytes of a memory of 16 zero bytes afterwards
  };
  const std::vector<Case> cases = {
      {"empty body", image_file({}, 0), 0, 0, true, Bytes(16, 0)},
      {"whole body", image_file(counting(4), 4), 0, 4, true, {1, 2, 3, 4, 0, 0}},
      {"bytes behind the body are not copied",
       image_file(counting(6), 3),
       0,
       3,
       true,
       {1, 2, 3, 0, 0, 0}},
      {"marker and saved address do not matter",
       image_file(counting(2), 2, 0x00, 0xB800, 9),
       0,
       2,
       true,
       {1, 2, 0}},
      {"to an offset", image_file(counting(2), 2), 3, 2, true, {0, 0, 0, 1, 2, 0}},
      {"short header", Bytes{0xFD, 0, 0xA0}, 0, 0, false, Bytes(16, 0)},
      {"header without its length", Bytes{0xFD, 0, 0xA0, 0, 0, 5}, 0, 0, false, Bytes(16, 0)},
      {"short body keeps what was there", image_file(counting(3), 10), 0, 3, false, {1, 2, 3, 0}},
      {"past the end of memory is dropped", image_file(counting(4), 4), 14, 4, true, {0, 0, 0, 0}},
      {"offset beyond the memory", image_file(counting(4), 4), 0xFFFF, 4, true, Bytes(16, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes memory(16, 0);
    const MemoryImageCopy copy = copy_memory_image(c.file, memory, c.offset);
    EXPECT_EQ(copy.body_bytes_copied, c.copied);
    EXPECT_EQ(copy.complete, c.complete);
    // Only as many bytes as memory_start lists are compared, so it may be shorter than the memory
    // but must not be longer.
    EXPECT_TRUE(std::equal(c.memory_start.begin(), c.memory_start.end(), memory.begin()));
  }
}

// From offset 14 of 16, bytes 1 and 2 land and 3 and 4 are dropped; the table above compares only
// the start of memory for this case.
TEST(CopyMemoryImageTest, TheEndOfMemoryTakesWhatFits) {
  Bytes memory(16, 0);
  copy_memory_image(image_file(counting(4), 4), memory, 14);
  EXPECT_EQ(memory[14], 1);
  EXPECT_EQ(memory[15], 2);
}

class LoadMemoryImageTest : public ::testing::Test {
 protected:
  LoadMemoryImageTest() { display.set_screen_mode(13); }

  void write(const std::string& name, const Bytes& bytes) {
    testing::write_file(dir.path() / name,
                        {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  }
  // Gives 0 for a load that came through, else the trapped failure's number. It relies on the trap
  // that SetUp arms.
  int load_failure(std::uint16_t segment = 0xA000, std::uint16_t offset = 0) {
    try {
      files.load_memory_image("outro.bas", segment, offset, display);
    } catch (const TrappedFailure& trapped) {
      return trapped.number;
    }
    return 0;
  }
  std::span<const std::uint8_t> frame() const { return machine.shown().pixels; }

  // The order of these members matters: each is built from ones declared before it, and they are
  // destroyed in reverse, so the directory outlives its users.
  testing::TempDir dir;
  SimMachine machine;
  Failures failures{machine};
  Display display{machine, failures};
  PosixDataFiles host{dir.path()};
  InputFiles files{failures, host};

  void SetUp() override { failures.arm_failure_trap(); }
};

TEST_F(LoadMemoryImageTest, AFullBodyFillsTheScreen) {
  Bytes body(64000);
  // The pattern repeats every 251 bytes, which divides neither 256 nor 320, so a body shifted by a
  // page or a row would not match.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<std::uint8_t>(i % 251);
  // The upper-case name must be found by a load of "outro.bas", and the odd marker and saved
  // address must not redirect it.
  write("OUTRO.BAS",
        image_file(body, static_cast<std::uint16_t>(body.size()), 0x12, 0x1234, 0x5678));
  EXPECT_EQ(load_failure(), 0);
  ASSERT_EQ(frame().size(), body.size());
  EXPECT_TRUE(std::equal(body.begin(), body.end(), frame().begin()));
}

TEST_F(LoadMemoryImageTest, AnEmptyBodyLeavesTheScreenAsTheModeSetLeftIt) {
  write("outro.bas", image_file(counting(5), 0));
  EXPECT_EQ(load_failure(), 0);
  EXPECT_THAT(display.memory13(), ::testing::Each(0));
}

TEST_F(LoadMemoryImageTest, ExtraBytesBehindTheBodyChangeNothing) {
  write("outro.bas", image_file(counting(8), 5));
  EXPECT_EQ(load_failure(), 0);
  EXPECT_THAT(display.memory13().first(6), ::testing::ElementsAre(1, 2, 3, 4, 5, 0));
}

TEST_F(LoadMemoryImageTest, AShortFileIsBadFileModeAfterCopyingWhatItHad) {
  write("outro.bas", image_file(counting(3), 300));
  EXPECT_EQ(load_failure(), failure::bad_file_mode);
  EXPECT_THAT(display.memory13().first(4), ::testing::ElementsAre(1, 2, 3, 0));
  // The failure leaves the load by an exception, and the file must be closed on that way out too.
  EXPECT_FALSE(files.is_open());
}

TEST_F(LoadMemoryImageTest, AShortHeaderIsBadFileMode) {
  write("outro.bas", Bytes{0xFD, 0x00, 0xA0, 0x00});
  EXPECT_EQ(load_failure(), failure::bad_file_mode);
  EXPECT_THAT(display.memory13(), ::testing::Each(0));
}

TEST_F(LoadMemoryImageTest, TheEndOfDisplayMemoryDropsTheRest) {
  write("outro.bas", image_file(counting(4), 4));
  EXPECT_EQ(load_failure(0xA000, 0xFFFE), 0);
  EXPECT_EQ(display.memory13()[0xFFFE], 1);
  EXPECT_EQ(display.memory13()[0xFFFF], 2);
  // Had the offset wrapped round at 65536, the third byte would have landed here.
  EXPECT_EQ(display.memory13()[0], 0);
}

TEST_F(LoadMemoryImageTest, OnlyTheDisplayMemoryCanBeLoaded) {
  write("outro.bas", image_file(counting(4), 4));
  // The segment is refused before a byte is copied, so the memory stays zero.
  EXPECT_EQ(load_failure(0xB800), failure::illegal_function_call);
  EXPECT_THAT(display.memory13(), ::testing::Each(0));
}

TEST_F(LoadMemoryImageTest, AMissingFileIsNotFound) {
  EXPECT_EQ(load_failure(), failure::file_not_found);
}

}  // namespace
}  // namespace velota
