// The whole program on one machine: the services built around it, the game
// run on them, and the termination steps at every end.
#pragma once

#include <filesystem>
#include <string>

#include "assets/input_file.h"
#include "game/main_program.h"
#include "game/services.h"
#include "input/keyboard.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/failure.h"
#include "platform/machine.h"
#include "platform/random.h"
#include "platform/text.h"
#include "platform/tone.h"

namespace velota {

class System {
 public:
  // On the data files the machine has (Machine::set_data_files).
  explicit System(Machine& machine);
  // Gives the machine the data files of this directory first.
  System(Machine& machine, std::filesystem::path data_dir);

  Services services();
  // Runs main_program and then the termination steps, and answers how the
  // program ended: the machine's ending (Machine::ending), recorded before
  // the termination steps run. A host's own exception that stops the run
  // (SimGaveUp) passes through, without the termination steps; a host's end
  // thrown during them has them taken again from the first.
  Ending run(GameHooks* hooks = nullptr);
  // The termination steps alone (close files, silence, prompt, display, keyboard).
  void terminate(bool after_report);

  Machine& machine;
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
