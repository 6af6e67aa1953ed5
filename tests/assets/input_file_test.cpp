/*
 * Checks how data files are found, opened, read and closed on a real directory, and which failure
 * number each thing that goes wrong raises. Most tests write small files into a temporary
 * directory and pass a call to failure_of, which runs it on fresh objects and turns the trapped
 * failure into a number. Tests that need to look at the state after a call use the fixture's own
 * objects instead. Permission and lock tests also bring in a child process or a second descriptor,
 * since the refusal has to come from the system.
 */
#include "assets/input_file.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hosts/common/posix_data_files.h"
#include "hosts/sim/sim_machine.h"
#include "platform/failure.h"
#include "tests/support/child_process.h"
#include "tests/support/game_data.h"

namespace velota {
namespace {

namespace fs = std::filesystem;

// A child that opens one file: far longer than it needs.
constexpr std::chrono::seconds kChildLimit{60};
using testing::TempDir;
using testing::write_file;

class InputFilesTest : public ::testing::Test {
 protected:
  // The failure number a call on fresh files of `directory` raises (0: none).
  // Each call gets its own trap, since a trap fires only once.
  int failure_of(const std::function<void(InputFiles&)>& call) {
    return failure_of(dir.path(), call);
  }
  // The trap is armed before the call, so a failure arrives as a TrappedFailure whose number can
  // be returned. A file the call leaves open does not matter, as its InputFiles object goes away
  // on return.
  static int failure_of(const fs::path& directory, const std::function<void(InputFiles&)>& call) {
    SimMachine machine;
    Failures failures(machine);
    failures.arm_failure_trap();
    PosixDataFiles host(directory);
    InputFiles files(failures, host);
    try {
      call(files);
    } catch (const TrappedFailure& trapped) {
      return trapped.number;
    }
    return 0;
  }
  int open_failure(const std::string& name) {
    return failure_of([&](InputFiles& files) { files.open_input_file(name); });
  }
  // The values of a file, read through open_input_file and read_integer.
  std::vector<int> values_of(const std::string& name, int count) {
    std::vector<int> values;
    // A failure while reading ends the call early; the expectation below then reports it, and the
    // values read so far are returned.
    const int failure = failure_of([&](InputFiles& files) {
      files.open_input_file(name);
      for (int i = 0; i < count; ++i) values.push_back(files.read_integer());
      files.close_input_file();
    });
    EXPECT_EQ(failure, 0);
    return values;
  }
  void write(const std::string& name, std::string_view bytes) {
    write_file(dir.path() / name, bytes);
  }

  // The order of these members matters: host needs the path of dir, and files refers to failures
  // and host. They are destroyed in reverse, so nothing outlives what it refers to.
  TempDir dir;
  SimMachine machine;
  Failures failures{machine};
  PosixDataFiles host{dir.path()};
  InputFiles files{failures, host};
};

TEST_F(InputFilesTest, NamesAreMatchedWithoutRegardToCase) {
  write("york", "1\r\n");
  EXPECT_THAT(values_of("YORK", 1), ::testing::ElementsAre(1));
  EXPECT_THAT(values_of("York", 1), ::testing::ElementsAre(1));
  write("OUTRO.BAS", "2\r\n");
  EXPECT_THAT(values_of("outro.bas", 1), ::testing::ElementsAre(2));
}

TEST_F(InputFilesTest, AnExactNameWinsAndOtherwiseTheFirstVariantInByteOrder) {
  // The three names are separate files only on a file system that tells upper from lower case.
  write("spri", "1\r\n");
  write("Spri", "2\r\n");
  write("SPRI", "3\r\n");
  EXPECT_THAT(values_of("spri", 1), ::testing::ElementsAre(1));
  EXPECT_THAT(values_of("Spri", 1), ::testing::ElementsAre(2));
  EXPECT_THAT(values_of("sPRI", 1), ::testing::ElementsAre(3));  // "SPRI" < "Spri" < "spri"
}

TEST_F(InputFilesTest, OpenFailures) {
  write("spri", "1\r\n");
  fs::create_directory(dir.path() / "mask");
  // A plain open of a pipe for reading waits for a writer, and there is none here, so an open that
  // blocked would hang the test.
  ASSERT_EQ(mkfifo((dir.path() / "pipe").c_str(), 0600), 0);
  struct Case {
    std::string name;
    int failure;
  };
  // The last name is built with its length of 6, which keeps the zero byte and the x behind it;
  // without the length it would be cut to "spri" and open normally.
  for (const Case& c :
       {Case{"missing", failure::file_not_found}, Case{"mask", failure::path_file_access_error},
        Case{"MASK", failure::path_file_access_error},
        Case{"pipe", failure::path_file_access_error},  // and does not block
        Case{"", failure::bad_file_name_or_number}, Case{"sub/spri", failure::bad_file_name},
        Case{"sub\\spri", failure::bad_file_name}, Case{"../spri", failure::bad_file_name},
        Case{"..", failure::bad_file_name}, Case{".", failure::bad_file_name},
        Case{(dir.path() / "spri").string(), failure::bad_file_name},
        Case{std::string("spri\0x", 6), failure::bad_file_name}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(open_failure(c.name), c.failure);
  }
}

TEST_F(InputFilesTest, AMissingDirectoryIsPathNotFound) {
  EXPECT_EQ(failure_of(dir.path() / "gone", [](InputFiles& f) { f.open_input_file("spri"); }),
            failure::path_not_found);
  // A plain file standing where the directory should be counts as a missing path too.
  write("plain", "");
  EXPECT_EQ(failure_of(dir.path() / "plain", [](InputFiles& f) { f.open_input_file("spri"); }),
            failure::path_not_found);
}

// The failure of opening `name` as a user the file permissions apply to: the
// superuser reads everything, so it asks a child that has given up its rights.
int open_failure_as_user(const fs::path& directory, const std::string& name) {
  const auto open_it = [&] {
    SimMachine machine;
    Failures failures(machine);
    failures.arm_failure_trap();
    PosixDataFiles host(directory);
    InputFiles files(failures, host);
    try {
      files.open_input_file(name);
    } catch (const TrappedFailure& trapped) {
      return trapped.number;
    }
    return 0;
  };
  // Without superuser rights the permissions already apply, and no child is needed.
  if (geteuid() != 0) return open_it();
  const pid_t child = testing::fork_child();
  if (child == 0) {
    // The group goes first: once the user is changed, the process no longer has the right to
    // change its group. 255 marks a failure to give up the rights.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(255);
    // The failure number travels as the exit status, which has only eight bits. _exit leaves
    // without running the exit handlers copied from the parent.
    _exit(open_it());
  }
  return testing::finish_child(child, kChildLimit);
}

TEST_F(InputFilesTest, WhatTheSystemRefusesIsAnAccessError) {
  // Without this the other user could be stopped at the directory, and the test would not show
  // that the file's own permissions are respected.
  fs::permissions(dir.path(), fs::perms::all);  // anyone may look in
  write("spri", "1\r\n");
  fs::permissions(dir.path() / "spri", fs::perms::none);
  EXPECT_EQ(open_failure_as_user(dir.path(), "spri"), failure::path_file_access_error);

  fs::create_directory(dir.path() / "closed");
  write_file(dir.path() / "closed" / "spri", "1\r\n");
  fs::permissions(dir.path() / "closed", fs::perms::none);
  EXPECT_EQ(open_failure_as_user(dir.path() / "closed", "spri"), failure::path_file_access_error);
  // Gives the owner access again, so that the directory can be emptied and removed.
  fs::permissions(dir.path() / "closed", fs::perms::owner_all);
}

// A write lock on a second open file of this program: an OFD lock conflicts
// even within one process.
TEST_F(InputFilesTest, AWriteLockOfAnotherOpenFileIsPermissionDenied) {
  write("spri", "1\r\n");
  // Opened for writing as well, because a write lock needs a descriptor that can write.
  const int fd = ::open((dir.path() / "spri").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // Zeroed fields matter: start 0 and length 0 lock the whole file, and an OFD lock requires l_pid
  // to be 0.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &lock), 0);
  EXPECT_EQ(open_failure("spri"), failure::permission_denied);
  ::close(fd);
  // Closing the only descriptor of that open file dropped the lock, so the same name opens again.
  EXPECT_EQ(open_failure("spri"), 0);
}

// The same held by another process, with a classic record lock on one byte.
TEST_F(InputFilesTest, ARecordLockOfAnotherProcessIsPermissionDenied) {
  write("spri", "1\r\n");
  // The child reports through locked whether it has the lock, then holds it until the parent
  // closes release.
  int locked[2], release[2];
  ASSERT_EQ(pipe(locked), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t child = testing::fork_child();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(release[1]);  // so that the parent's close ends the wait
    ::close(locked[0]);
    const int fd = ::open((dir.path() / "spri").c_str(), O_RDWR);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // Only the second byte of the three is locked, so a lock on part of the file has to be noticed
    // too.
    lock.l_start = 1;
    lock.l_len = 1;
    const char ok = fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
    (void)!::write(locked[1], &ok, 1);
    // Nothing is ever written to this pipe: the read returns at end of file, once the parent has
    // closed its writing end.
    char ignored;
    (void)!::read(release[0], &ignored, 1);
    _exit(0);
  }
  ::close(locked[1]);
  ::close(release[0]);
  char ok = 0;
  // Waits until the child has tried for the lock, so the open below cannot come too early. Should
  // the child die first, the read returns 0 instead of hanging, as the parent has closed its own
  // writing end.
  ASSERT_EQ(::read(locked[0], &ok, 1), 1);
  EXPECT_EQ(ok, 'y');
  EXPECT_EQ(open_failure("spri"), failure::permission_denied);
  ::close(release[1]);
  // The lock goes when the child exits, so the child must be finished before the last open is
  // tried.
  EXPECT_EQ(testing::finish_child(child, kChildLimit), 0);
  ::close(locked[0]);
  EXPECT_EQ(open_failure("spri"), 0);
}

TEST_F(InputFilesTest, OneFileIsOpenAtATime) {
  write("spri", "1\r\n");
  write("mask", "2\r\n");
  EXPECT_EQ(failure_of([](InputFiles& f) {
              f.open_input_file("spri");
              f.open_input_file("mask");
            }),
            failure::file_already_open);
  EXPECT_EQ(failure_of([](InputFiles& f) {
              f.open_input_file("spri");
              f.close_input_file();
              f.open_input_file("mask");
              // The value 2 shows that the second file is being read, not what was left of the
              // first.
              EXPECT_EQ(f.read_integer(), 2);
            }),
            0);
}

TEST_F(InputFilesTest, ReadingWithNoFileOpenIsBadFileNumber) {
  write("spri", "1\r\n");
  EXPECT_EQ(failure_of([](InputFiles& f) { f.read_integer(); }), failure::bad_file_name_or_number);
  EXPECT_EQ(failure_of([](InputFiles& f) {
              f.open_input_file("spri");
              f.close_input_file();
              f.read_integer();
            }),
            failure::bad_file_name_or_number);
}

TEST_F(InputFilesTest, ClosingWithNoFileOpenDoesNothing) {
  files.close_input_file();
  EXPECT_FALSE(files.is_open());
}

TEST_F(InputFilesTest, ReaderFailuresReachTheTrap) {
  // 32768 is one more than a signed 16-bit integer holds. The 5 before it must still be read, so
  // the failure belongs to the value and not to the opening.
  write("big", "5\r\n32768\r\n");
  write("short", "5\r\n");
  EXPECT_EQ(failure_of([](InputFiles& f) {
              f.open_input_file("big");
              EXPECT_EQ(f.read_integer(), 5);
              f.read_integer();
            }),
            failure::overflow);
  EXPECT_EQ(failure_of([](InputFiles& f) {
              f.open_input_file("short");
              f.read_integer();
              f.read_integer();
            }),
            failure::input_past_end_of_file);
}

TEST_F(InputFilesTest, AFileIsReadFromItsStartAtEveryOpen) {
  write("spri", "1,2,3\r\n");
  files.open_input_file("spri");
  // Only the first of three values is taken before closing; a position kept across the close would
  // give 2 at the next read.
  EXPECT_EQ(files.read_integer(), 1);
  files.close_input_file();
  files.open_input_file("spri");
  EXPECT_EQ(files.read_integer(), 1);
  EXPECT_EQ(files.read_integer(), 2);
}

class ReadImageFileTest : public InputFilesTest {};

TEST_F(ReadImageFileTest, AFileLongerThanItsCountIsReadOnlyToItsCount) {
  write("mol2", "1\r\n2\r\n3\r\n4\r\n");
  // The -9 marks entries that were never written: with a count of 2, the last three must keep it.
  std::vector<std::int16_t> buffer(5, -9);
  read_image_file(files, "mol2", buffer, 2);
  EXPECT_THAT(buffer, ::testing::ElementsAre(1, 2, -9, -9, -9));
  EXPECT_FALSE(files.is_open());
}

TEST_F(ReadImageFileTest, AMissingValueStopsAtItAndKeepsWhatWasLoaded) {
  write("spri", testing::solid_picture_file(20, 20, 3, 2600));
  // The buffer has room for all 2601 values, so the count passes and the reading itself fails, at
  // the last value. The 77 left at index 2600 shows that nothing was stored for it.
  std::vector<std::int16_t> buffer(2601, 77);
  // The fixture's failures start without a trap, so this test arms it itself.
  failures.arm_failure_trap();
  try {
    read_image_file(files, "spri", buffer, 2601);
    FAIL() << "read 2601 values of 2600";
  } catch (const TrappedFailure& trapped) {
    EXPECT_EQ(trapped.number, failure::input_past_end_of_file);
  }
  EXPECT_EQ(buffer[0], 20);
  EXPECT_EQ(buffer[1], 20);
  EXPECT_EQ(buffer[2600], 77);
  EXPECT_TRUE(files.is_open());  // the end of the program closes it
}

TEST_F(ReadImageFileTest, ACountBeyondTheBufferFailsBeforeAnythingIsRead) {
  // Indexes 0 to 600 exist, so a count of 602 is one too many.
  std::vector<std::int16_t> buffer(601, 5);
  // No such file either: the count is looked at first.
  EXPECT_EQ(failure_of([&](InputFiles& f) { read_image_file(f, "molm2", buffer, 602); }),
            failure::subscript_out_of_range);
  EXPECT_THAT(buffer, ::testing::Each(5));
}

TEST_F(ReadImageFileTest, AMissingFileAtStartUpIsReportedWithItsPlace) {
  // No trap is armed here, so the failure is reported and ends the program with ProgramEnd instead
  // of TrappedFailure. The two numbers come back in the report as four hexadecimal digits each.
  failures.set_place({"line 70 of ", 0x1A2B, 0x00C4});
  std::vector<std::int16_t> buffer(2601);
  try {
    read_image_file(files, "spri", buffer, 2601);
    FAIL() << "read a missing file";
  } catch (const ProgramEnd& end) {
    EXPECT_TRUE(end.after_report);
  }
  EXPECT_EQ(machine.output(),
            "\r\nFile not found in line 70 of module VELOTA   at address 1A2B:00C4\r\n");
}

}  // namespace
}  // namespace velota
