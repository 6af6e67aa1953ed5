#include "platform/failure.h"

#include <array>
#include <cstdio>
#include <utility>

#include "platform/machine.h"

namespace velota {

namespace {

constexpr std::array<std::pair<int, std::string_view>, 18> kTexts{{
    {5, "Illegal function call"},
    {6, "Overflow"},
    {7, "Out of memory"},
    {9, "Subscript out of range"},
    {14, "Out of string space"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {54, "Bad file mode"},
    {55, "File already open"},
    {57, "Device I/O error"},
    {62, "Input past end of file"},
    {64, "Bad file name"},
    {68, "Device unavailable"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {75, "Path/File access error"},
    {76, "Path not found"},
}};

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kModule = "VELOTA  ";  // an 8-character field

std::string hex4(std::uint16_t value) {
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
  out += " at address ";
  out += hex4(place.segment);
  out += ':';
  out += hex4(place.offset);
  out += kLineEnd;
  return out;
}

void Failures::raise(int number) {
  const bool ordinary = number >= 1 && number <= 255;
  if (ordinary && armed_ && !in_trap_) {
    in_trap_ = true;
    last_number_ = number;
    machine_.record_end({EndReason::trapped, number});
    throw TrappedFailure{number};
  }
  machine_.write_output(report(number, place_));
  machine_.record_end({EndReason::failure, number});
  throw ProgramEnd{true};
}

void Failures::raise_startup(std::string_view text) {
  std::string out(kLineEnd);
  out += text;
  out += kLineEnd;
  machine_.write_output(out);
  machine_.record_end({EndReason::failure, 0});
  throw ProgramEnd{false};
}

void Failures::arm_failure_trap() { armed_ = true; }

void Failures::end_program(EndReason reason) { throw ProgramEnd{false, reason}; }

}  // namespace velota
