#include "hosts/common/system.h"

#include <memory>
#include <utility>

#include "hosts/common/posix_data_files.h"

namespace velota {

namespace {

constexpr double kPromptDelayPasses = 200.0 * 1000.0;

}  // namespace

System::System(Machine& m) : System(m, std::make_unique<NoDataFiles>()) {}

System::System(Machine& m, std::unique_ptr<DataFiles> data_files)
    : machine(m),
      data_files_(data_files ? std::move(data_files) : std::make_unique<NoDataFiles>()),
      failures(m),
      display(m, failures),
      text(display, failures),
      tone(m, failures),
      clock(m),
      files(failures, *data_files_),
      keyboard(m, failures) {
  machine.record_ends_in(&failures.ends());
}

System::System(Machine& m, std::filesystem::path data_dir)
    : System(m, std::make_unique<PosixDataFiles>(data_dir)) {
  data_directory = std::move(data_dir);
}

System::~System() { machine.record_ends_in(nullptr); }

Services System::services() {
  return Services{failures, display, text, tone, clock, random, files, keyboard};
}

Ending System::run(GameHooks* hooks) {
  bool after_report = false;
  try {
    Services s = services();
    main_program(s, hooks);
  } catch (const ProgramEnd& end) {
    after_report = end.after_report;
    failures.ends().record({end.reason});
    if (end.reason == EndReason::gave_up) {
      // Stopped where it is: the records show the machine as the game left it.
      return ending().value_or(Ending{});
    }
  }
  // Taken before the termination steps close the file.
  file_at_end = files.file_in_hand();
  const Ending ending = this->ending().value_or(Ending{});
  terminate(after_report);
  return ending;
}

void System::terminate(bool after_report) {
  files.close_input_file();
  tone.silence();
  if (after_report && machine.console_is_interactive()) {
    // The game's handler would keep every key from the prompt: give the
    // keyboard back first, so the player can always end it.
    keyboard.give_back();
    machine.write_output("\r\nHit any key to return to system");
    clock.busy_count(kPromptDelayPasses);
    machine.discard_typed_keys();
    machine.read_key();
    machine.write_output("\r\n");
  }
  display.restore_start_mode();
  keyboard.give_back();
}

}  // namespace velota
