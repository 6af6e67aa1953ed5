// velota-img: pictures between PNG files and the game's data files.
#include <iostream>
#include <string>
#include <vector>

#include "lib/files/program_arguments.h"
#include "lib/files/standard_streams.h"
#include "lib/files/unfinished_files.h"
#include "tools/img/img_commands.h"

// Finishes the process-wide setup before run_img can open or print anything, then returns its
// result as the exit status.
int main(int argc, char** argv) {
  velota::settle_standard_streams();
  velota::remove_unfinished_files_at_end_signals();
  const std::vector<std::string> arguments = velota::program_arguments(argc, argv);
  // Skips the program name, which run_img does not expect; begin() + 1 requires a non-empty
  // vector.
  const std::vector<std::string> args(arguments.begin() + 1, arguments.end());
  return velota::img::run_img(args, std::cout, std::cerr);
}
