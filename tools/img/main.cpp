// velota-img: pictures between PNG files and the game's data files.
#include <iostream>
#include <string>
#include <vector>

#include "lib/files/standard_streams.h"
#include "lib/files/unfinished_files.h"
#include "tools/img/img_commands.h"

int main(int argc, char** argv) {
  velota::settle_standard_streams();
  velota::remove_unfinished_files_at_end_signals();
  const std::vector<std::string> args(argv + 1, argv + argc);
  return velota::img::run_img(args, std::cout, std::cerr);
}
