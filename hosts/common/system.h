// The whole program on one machine: the services built around it, the game
// run on them, and the termination steps at every end.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "assets/input_file.h"
#include "game/main_program.h"
#include "game/services.h"
#include "input/keyboard.h"
#include "platform/clock.h"
#include "platform/data_files.h"
#include "platform/display.h"
#include "platform/failure.h"
#include "platform/machine.h"
#include "platform/random.h"
#include "platform/text.h"
#include "platform/tone.h"

namespace velota {

class System {
 public:
  // Without data files: the game finds no file.
  explicit System(Machine& machine);
  // On these data files (a test's in memory, say).
  System(Machine& machine, std::unique_ptr<DataFiles> data_files);
  // On the data files of this directory.
  System(Machine& machine, std::filesystem::path data_dir);
  ~System();
  System(const System&) = delete;
  System& operator=(const System&) = delete;

  Services services();
  // Runs main_program and then the termination steps, and answers how the
  // program ended (ending()), as recorded before the termination steps
  // run. A machine that gives up on a wait (ProgramEnd with gave_up) stops
  // the run where it is, without the termination steps: the answer is then
  // gave_up.
  Ending run(GameHooks* hooks = nullptr);
  // The termination steps alone (close files, silence, prompt, display, keyboard).
  void terminate(bool after_report);

  // How the program ended: empty until it has (EndRecord).
  const std::optional<Ending>& ending() const { return failures.ends().ending(); }
  DataFiles& data_files() { return *data_files_; }

  Machine& machine;

 private:
  std::unique_ptr<DataFiles> data_files_;

 public:
  Failures failures;
  Display display;
  Text text;
  Tone tone;
  Clock clock;
  Random random;
  InputFiles files;
  Keyboard keyboard;
  // The directory the data files are read from, when they are a
  // directory's (what a failure's message names); empty otherwise.
  std::filesystem::path data_directory;
  // The data file the program was reading when it ended, if any (what a
  // failure's message names), kept by run() as the termination steps close it.
  std::string file_at_end;
};

}  // namespace velota
