/*
 * Turns a failure number into an exception: an unwind to the armed trap, or a printed report and
 * the end of the program. Both kinds of failure write their end into ends_ before throwing, so the
 * record stands whoever catches. A normal end is only thrown here and recorded by its catcher.
 */
#include "platform/failure.h"

#include <array>
#include <cstdio>
#include <utility>

#include "platform/machine.h"

namespace velota {

namespace {

constexpr std::array<std::pair<int, std::string_view>, 18> kTexts{{
    {failure::illegal_function_call, "Illegal function call"},
    {failure::overflow, "Overflow"},
    {failure::out_of_memory, "Out of memory"},
    {failure::subscript_out_of_range, "Subscript out of range"},
    {failure::out_of_string_space, "Out of string space"},
    {failure::bad_file_name_or_number, "Bad file name or number"},
    {failure::file_not_found, "File not found"},
    {failure::bad_file_mode, "Bad file mode"},
    {failure::file_already_open, "File already open"},
    {failure::device_io_error, "Device I/O error"},
    {failure::input_past_end_of_file, "Input past end of file"},
    {failure::bad_file_name, "Bad file name"},
    {failure::device_unavailable, "Device unavailable"},
    {failure::permission_denied, "Permission denied"},
    {failure::disk_not_ready, "Disk not ready"},
    {failure::disk_media_error, "Disk-media error"},
    {failure::path_file_access_error, "Path/File access error"},
    {failure::path_not_found, "Path not found"},
}};

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kModule = "VELOTA  ";  // an 8-character field

std::string hex4(std::uint16_t value) {
  // Four digits and the closing null: a 16-bit value never needs more, and 0x2A gives "002A".
  char digits[5];
  std::snprintf(digits, sizeof digits, "%04X", value);
  return digits;
}

}  // namespace

std::string_view failure_text(int number) {
  for (const auto& [n, text] : kTexts) {
    if (n == number) return text;
  }
  return "Unprintable error";
}

Failures::Failures(Machine& machine) : machine_(machine) {}

std::string Failures::report(int number, const FailurePlace& place) {
  std::string out(kLineEnd);
  out += failure_text(number);
  out += " in ";
  out += place.line_part;
  out += "module ";
  out += kModule;
  // The module field keeps its two padding blanks, so three blanks stand before "at".
  out += " at address ";
  out += hex4(place.segment);
  out += ':';
  out += hex4(place.offset);
  out += kLineEnd;
  return out;
}

void Failures::raise(int number) {
  // Numbers outside 1..255 skip the trap even when it is armed.
  const bool ordinary = number >= 1 && number <= 255;
  if (ordinary && armed_ && !in_trap_) {
    // Set before the throw and not cleared here, so a second failure, such as one during the exit
    // sequence, is reported instead of trapped again.
    in_trap_ = true;
    last_number_ = number;
    ends_.record({EndReason::trapped, number});
    throw TrappedFailure{number};
  }
  machine_.write_output(report(number, place_));
  ends_.record({EndReason::failure, number});
  throw ProgramEnd{true};
}

void Failures::raise_startup(std::string_view text) {
  std::string out(kLineEnd);
  out += text;
  out += kLineEnd;
  machine_.write_output(out);
  // Number 0 marks a failure with a text only. The ProgramEnd below carries the default reason
  // escape, which cannot replace this entry.
  ends_.record({EndReason::failure, 0});
  throw ProgramEnd{false};
}

void Failures::arm_failure_trap() { armed_ = true; }

void Failures::end_program(EndReason reason) { throw ProgramEnd{false, reason}; }

}  // namespace velota
