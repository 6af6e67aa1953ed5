/*
 * Checks how a numbered failure becomes a text, a report in the machine's output and an exception
 * that unwinds the program. The text and report tests need no object, while the FailuresTest cases
 * share a fixture with a simulated machine and a Failures object, so output and trap state build
 * up over the raises within one test. A raise must leave by one of two exceptions: TrappedFailure
 * when an armed trap takes the number, or ProgramEnd once the report is written.
 */
#include "platform/failure.h"

#include <gtest/gtest.h>

#include <string>

#include "hosts/sim/sim_machine.h"

namespace velota {
namespace {

// The line part brings its own trailing blank, so an empty one still leaves a single blank in " in
// module". The address prints as four upper-case hex digits each: 0x00C4 becomes 00C4.
constexpr FailurePlace kLoadImages{"line 70 of ", 0x1A2B, 0x00C4};

TEST(FailureText, KnownNumbersHaveTheirTexts) {
  struct Case {
    int number;
    const char* text;
  };
  const Case cases[] = {
      {5, "Illegal function call"},   {6, "Overflow"},
      {7, "Out of memory"},           {9, "Subscript out of range"},
      {14, "Out of string space"},    {52, "Bad file name or number"},
      {53, "File not found"},         {54, "Bad file mode"},
      {55, "File already open"},      {57, "Device I/O error"},
      {62, "Input past end of file"}, {64, "Bad file name"},
      {68, "Device unavailable"},     {70, "Permission denied"},
      {71, "Disk not ready"},         {72, "Disk-media error"},
      {75, "Path/File access error"}, {76, "Path not found"},
  };
  for (const Case& c : cases) EXPECT_EQ(failure_text(c.number), c.text) << c.number;
}

// The picks lie in gaps of the table, such as 8 between 7 and 9, and on both sides of the one-byte
// limit, 255 and 256.
TEST(FailureText, OtherNumbersAreUnprintable) {
  for (const int number : {0, 1, 4, 8, 51, 56, 77, 255, 256, 65535}) {
    EXPECT_EQ(failure_text(number), "Unprintable error") << number;
  }
}

TEST(FailureReport, IsByteForByte) {
  EXPECT_EQ(Failures::report(53, kLoadImages),
            "\r\nFile not found in line 70 of module VELOTA   at address 1A2B:00C4\r\n");
  EXPECT_EQ(Failures::report(6, FailurePlace{}),
            "\r\nOverflow in module VELOTA   at address 0000:0000\r\n");
  EXPECT_EQ(Failures::report(200, FailurePlace{"", 0xFFFF, 0xABCD}),
            "\r\nUnprintable error in module VELOTA   at address FFFF:ABCD\r\n");
}

class FailuresTest : public ::testing::Test {
 protected:
  // Raises and tells how it unwound: the trapped number, or -1 for the program's end.
  int raise(int number) {
    try {
      failures.raise(number);
    } catch (const TrappedFailure& trapped) {
      return trapped.number;
    } catch (const ProgramEnd& end) {
      // The flag tells a reported failure from a plain end: raise must set it, while raise_startup
      // and end_program leave it false.
      EXPECT_TRUE(end.after_report);
      return -1;
    }
    ADD_FAILURE() << "raise returned";
    return 0;
  }

  // Must stay above failures, which is built from it: members are initialized in the order of
  // their declaration.
  SimMachine machine;
  Failures failures{machine};
};

TEST_F(FailuresTest, UnarmedFailureIsReportedAndEndsTheProgram) {
  failures.set_place(kLoadImages);
  EXPECT_EQ(raise(53), -1);
  EXPECT_EQ(machine.output(), Failures::report(53, kLoadImages));
  EXPECT_FALSE(failures.in_trap());
}

TEST_F(FailuresTest, TrapTakesOneFailureSilentlyAndReportsTheNext) {
  failures.arm_failure_trap();
  failures.arm_failure_trap();  // arming again changes nothing
  EXPECT_TRUE(failures.armed());
  failures.set_place(kLoadImages);
  EXPECT_EQ(raise(5), 5);
  EXPECT_TRUE(failures.in_trap());
  EXPECT_EQ(failures.last_trapped(), 5);
  EXPECT_EQ(machine.output(), "");

  failures.set_place(FailurePlace{"line 70 of ", 0x1A2B, 0x0010});
  EXPECT_EQ(raise(52), -1);  // inside the exit sequence: reported
  // The trapped 5 wrote nothing, so the whole output is this one report.
  EXPECT_EQ(machine.output(), Failures::report(52, failures.place()));
  EXPECT_EQ(failures.last_trapped(), 5);
}

TEST_F(FailuresTest, NumbersOutsideTheOrdinaryRangeAreNeverTrapped) {
  failures.arm_failure_trap();
  EXPECT_EQ(raise(0), -1);
  EXPECT_FALSE(failures.in_trap());
  EXPECT_EQ(raise(256), -1);
  // The reported 0 and 256 did not use up the trap, so it still takes 255, the highest number
  // tried here that can be trapped.
  EXPECT_EQ(raise(255), 255);
}

TEST_F(FailuresTest, StartupFailureHasNoPlaceAndNoPrompt) {
  // Set only to show that the startup message leaves it out.
  failures.set_place(kLoadImages);
  try {
    failures.raise_startup("Requires DOS 2.10 or later");
    ADD_FAILURE() << "raise_startup returned";
  } catch (const ProgramEnd& end) {
    EXPECT_FALSE(end.after_report);
  }
  EXPECT_EQ(machine.output(), "\r\nRequires DOS 2.10 or later\r\n");
}

TEST_F(FailuresTest, EndProgramEndsWithoutAReport) {
  try {
    Failures::end_program();
    ADD_FAILURE() << "end_program returned";
  } catch (const ProgramEnd& end) {
    EXPECT_FALSE(end.after_report);
  }
  EXPECT_EQ(machine.output(), "");
}

TEST_F(FailuresTest, PlaceScopeNamesTheRoutineAndRestoresTheCaller) {
  failures.set_place(kLoadImages);
  {
    PlaceScope inner(failures, FailurePlace{"", 0x1A2B, 0x0300});
    // The exception is caught inside the helper, so inner is still alive here and its place is the
    // one reported.
    EXPECT_EQ(raise(62), -1);
    EXPECT_EQ(machine.output(), Failures::report(62, FailurePlace{"", 0x1A2B, 0x0300}));
  }
  // The two places differ in offset and line part but share the segment, so these two fields are
  // enough to prove the restore.
  EXPECT_EQ(failures.place().offset, kLoadImages.offset);
  EXPECT_EQ(failures.place().line_part, kLoadImages.line_part);
}

}  // namespace
}  // namespace velota
