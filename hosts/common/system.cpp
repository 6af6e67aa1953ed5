#include "hosts/common/system.h"

#include <memory>
#include <utility>

#include "hosts/common/posix_data_files.h"

namespace velota {

namespace {

constexpr double kPromptDelayPasses = 200.0 * 1000.0;

Machine& with_directory(Machine& machine, std::filesystem::path data_dir) {
  machine.set_data_files(std::make_unique<PosixDataFiles>(std::move(data_dir)));
  return machine;
}

}  // namespace

System::System(Machine& m)
    : machine(m),
      failures(m),
      display(m, failures),
      text(display, failures),
      tone(m, failures),
      clock(m),
      files(failures, m.data_files()),
      keyboard(m, failures) {}

System::System(Machine& m, std::filesystem::path data_dir) : System(with_directory(m, data_dir)) {
  data_directory = std::move(data_dir);
}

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
    machine.record_end({end.reason});
  }
  // Taken before the termination steps close the file.
  file_at_end = files.file_in_hand();
  const Ending ending = machine.ending().value_or(Ending{});
  try {
    terminate(after_report);
  } catch (const ProgramEnd&) {
    // The host's end came during the termination steps (it is thrown
    // once): they are taken again from the first, without the prompt.
    terminate(false);
  }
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
