// velota: the game on the desktop. It reads its pictures from the data
// directory chosen at start (--data, VELOTA_DATA, the installed data); the
// other options only choose how it is shown and sounded.
#include <iostream>
#include <string_view>
#include <vector>

#include "app/data_directory.h"
#include "app/desktop/command_line.h"
#include "app/desktop/desktop_app.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const velota::CommandLine line = velota::parse_command_line(arguments);
  switch (line.action) {
    case velota::CommandLine::Action::help:
      std::cout << velota::usage_text();
      return 0;
    case velota::CommandLine::Action::version:
      std::cout << velota::version_text();
      return 0;
    case velota::CommandLine::Action::refuse:
      std::cerr << line.problem;
      return 2;
    case velota::CommandLine::Action::play:
      break;
  }
  const velota::DataDirectory data =
      velota::choose_data_directory(velota::data_directory_sources(line.data_dir, argv[0]));
  velota::DesktopApp app(line.options, data.path);
  return app.run();
}
