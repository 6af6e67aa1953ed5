// The data files through the machine's file service held in memory: what a
// host answers reaches the game as the failure it names, no file is left
// open at the host whatever happens, and a game read from memory plays as
// one read from a directory.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "assets/input_file.h"
#include "hosts/common/system.h"
#include "hosts/sim/sim_machine.h"
#include "platform/display.h"
#include "platform/failure.h"
#include "tests/support/game_data.h"
#include "tests/support/memory_data_files.h"

namespace velota {
namespace {

// Builds a picture file of seven header bytes and then the body. The body's length goes into
// header bytes 5 and 6, low byte first: 100 gives 0x64 and 0x00, in a file of 107 bytes. Two bytes
// hold at most 65535, so a larger body would no longer match its header.
std::string outro_file(std::size_t body) {
  std::string bytes = {'\xFD', '\0', '\xA0', '\0', '\0', '\0', '\0'};
  bytes[5] = static_cast<char>(body & 0xFF);
  bytes[6] = static_cast<char>(body >> 8);
  bytes.append(body, '\x07');
  return bytes;
}

TEST(DataFilesInMemory, WhatTheHostAnswersIsTheFailureRaised) {
  struct Case {
    std::string name;
    std::function<void(MemoryDataFiles&)> files;
    std::function<void(InputFiles&, Display&)> call;
    int failure;
  };
  // The integer is read inside the call too, so a failure that comes with the reading counts as
  // much as one from the opening.
  const auto open = [](const char* name) {
    return [name](InputFiles& f, Display&) {
      f.open_input_file(name);
      f.read_integer();
    };
  };
  const auto load = [](InputFiles& f, Display& d) {
    f.load_memory_image("outro.bas", 0xA000, 0, d);
  };
  // A failure of 0 means that nothing may be raised. The short picture keeps 50 of its 107 bytes,
  // so 43 body bytes stand against the 100 its header promises.
  const std::vector<Case> cases = {
      {"found whatever the case", [](auto& m) { m.add("SPRI", "5\r\n"); }, open("spri"), 0},
      {"not there", [](auto&) {}, open("spri"), failure::file_not_found},
      {"a lock", [](auto& m) { m.fail_open("spri", failure::permission_denied); }, open("spri"),
       failure::permission_denied},
      {"no directory", [](auto& m) { m.fail_open("spri", failure::path_not_found); }, open("spri"),
       failure::path_not_found},
      {"a disk that fails while read",
       [](auto& m) {
         m.add("spri", "5\r\n6\r\n");
         m.fail_read("spri", failure::device_io_error, 2);
       },
       open("spri"), failure::device_io_error},
      {"the closing picture whole", [](auto& m) { m.add("OUTRO.BAS", outro_file(100)); }, load, 0},
      {"the closing picture short",
       [](auto& m) { m.add("outro.bas", outro_file(100).substr(0, 50)); }, load,
       failure::bad_file_mode},
      {"the closing picture's header unreadable",
       [](auto& m) {
         m.add("outro.bas", outro_file(100));
         // 3 falls within the seven header bytes; the 40 of the next case falls past them, among
         // the 100 body bytes.
         m.fail_read("outro.bas", failure::device_io_error, 3);
       },
       load, failure::device_io_error},
      {"the closing picture's body unreadable",
       [](auto& m) {
         m.add("outro.bas", outro_file(100));
         m.fail_read("outro.bas", failure::device_io_error, 40);
       },
       load, failure::device_io_error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryDataFiles host;
    c.files(host);
    SimMachine machine;
    Failures failures(machine);
    // Armed before any call, so that a failure arrives as the TrappedFailure caught below.
    failures.arm_failure_trap();
    Display display(machine, failures);
    display.set_screen_mode(13);
    InputFiles files(failures, host);
    int failed = 0;
    try {
      c.call(files, display);
    } catch (const TrappedFailure& trapped) {
      failed = trapped.number;
    }
    EXPECT_EQ(failed, c.failure);
    // Checked while files is still in scope, so the closing cannot be left to its destructor.
    EXPECT_FALSE(host.any_open()) << "the host's file is closed again";
  }
}

// What a run leaves on the machine, to compare two runs by.
struct RunTrace {
  Nanoseconds ended_at = 0;
  std::vector<SpeakerChange> sound;
  std::vector<std::uint8_t> picture;
  // Defaulted, so a field added to the trace is compared as well.
  friend bool operator==(const RunTrace&, const RunTrace&) = default;
};

// Plays with no keys until the game-over text waits for a Space never pressed.
RunTrace play(SimMachine& machine, System& system) {
  // A run that ends in any other way fails here, before its trace is compared.
  EXPECT_EQ(system.run(), Ending{EndReason::gave_up});
  return {machine.now(), machine.speaker_schedule(), machine.last_graphics().pixels};
}

TEST(DataFilesInMemory, AGameFromMemoryPlaysAsOneFromADirectory) {
  testing::TempDir dir;
  testing::write_game_data(dir.path());
  SimMachine from_directory;
  System on_directory(from_directory, dir.path());
  const RunTrace directory_run = play(from_directory, on_directory);

  auto memory = std::make_unique<MemoryDataFiles>();
  for (const testing::DataFile& file : testing::game_data()) memory->add(file.name, file.bytes);
  // A second machine, so that neither the clock nor the sound schedule carries over from the first
  // run.
  SimMachine from_memory;
  System on_memory(from_memory, std::move(memory));
  const RunTrace memory_run = play(from_memory, on_memory);

  // Two runs that did nothing would also be equal; the count of speaker changes shows that the
  // game really played.
  EXPECT_GT(directory_run.sound.size(), 100u);
  EXPECT_TRUE(memory_run == directory_run);
}

}  // namespace
}  // namespace velota
