// velota: the game on the desktop. It reads its pictures from the current
// directory; the options only choose how it is shown and sounded.
#include <filesystem>
#include <iostream>
#include <string_view>
#include <vector>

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
  std::error_code error;
  std::filesystem::path here = std::filesystem::current_path(error);
  if (error) here = ".";
  velota::DesktopApp app(line.options, here);
  return app.run();
}
