// Numbered run-time failures, the failure trap and the end of the program.
// A service that cannot do its work calls Failures::raise, which never
// returns: it either unwinds to the trap the game armed (TrappedFailure) or
// prints the report and ends the program (ProgramEnd).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/machine.h"

namespace velota {

namespace failure {
inline constexpr int illegal_function_call = 5;
inline constexpr int overflow = 6;
inline constexpr int out_of_memory = 7;
inline constexpr int subscript_out_of_range = 9;
inline constexpr int out_of_string_space = 14;
inline constexpr int bad_file_name_or_number = 52;
inline constexpr int file_not_found = 53;
inline constexpr int bad_file_mode = 54;
inline constexpr int file_already_open = 55;
inline constexpr int device_io_error = 57;
inline constexpr int input_past_end_of_file = 62;
inline constexpr int bad_file_name = 64;
inline constexpr int device_unavailable = 68;
inline constexpr int permission_denied = 70;
inline constexpr int disk_not_ready = 71;
inline constexpr int disk_media_error = 72;
inline constexpr int path_file_access_error = 75;
inline constexpr int path_not_found = 76;
}  // namespace failure

// The text of a failure number; "Unprintable error" for one without a text.
std::string_view failure_text(int number);

// Where the program was when a failure came: the line part of the report
// ("line 70 of " or empty) and the code address printed after " at address ".
struct FailurePlace {
  std::string_view line_part;
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
};

// Unwinds to the armed trap; only the trap's owner catches it.
struct TrappedFailure {
  int number;
};

// Unwinds to the top of the program, which runs the termination steps; with
// the reason gave_up (a wait that could never end) it stops the run where it
// is, without them.
struct ProgramEnd {
  bool after_report;  // a failure report was printed: offer the key prompt
  // What end_program was asked for, or why the machine ended the game;
  // System::run records it (the failures' ends are recorded before this is
  // thrown, and an escape never replaces them).
  EndReason reason = EndReason::escape;
};

class Failures {
 public:
  explicit Failures(Machine& machine);

  // Never returns. Discards nothing itself: callers leave their state as it is.
  [[noreturn]] void raise(int number);
  // Start-up failures ("Out of memory" before the game runs): report without a place.
  [[noreturn]] void raise_startup(std::string_view text);

  // From now on ordinary failures unwind as TrappedFailure (once: see in_trap).
  void arm_failure_trap();
  bool armed() const { return armed_; }
  bool in_trap() const { return in_trap_; }
  int last_trapped() const { return last_number_; }

  // The place reports name; game routines set it as they are entered.
  void set_place(const FailurePlace& place) { place_ = place; }
  const FailurePlace& place() const { return place_; }

  // The report, byte for byte, as raise() prints it.
  static std::string report(int number, const FailurePlace& place);

  // Ends the program normally (escape or won); never returns. Static, so
  // that the game's routines can end it without the services at hand.
  [[noreturn]] static void end_program(EndReason reason = EndReason::escape);

  // How the program ended, as far as it has.
  EndRecord& ends() { return ends_; }
  const EndRecord& ends() const { return ends_; }

 private:
  Machine& machine_;
  EndRecord ends_;
  bool armed_ = false;
  bool in_trap_ = false;
  int last_number_ = 0;
  FailurePlace place_{};
};

// Sets the failing place for the length of a routine and restores the caller's.
class PlaceScope {
 public:
  PlaceScope(Failures& failures, const FailurePlace& place)
      : failures_(failures), saved_(failures.place()) {
    failures_.set_place(place);
  }
  ~PlaceScope() { failures_.set_place(saved_); }
  PlaceScope(const PlaceScope&) = delete;
  PlaceScope& operator=(const PlaceScope&) = delete;

 private:
  Failures& failures_;
  FailurePlace saved_;
};

}  // namespace velota
