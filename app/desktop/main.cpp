// velota: the game on the desktop. It reads its pictures from the current
// directory (or the settings file's data directory); the options only
// choose how it is shown and sounded.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/desktop/command_line.h"
#include "app/desktop/desktop_app.h"
#include "app/desktop/settings_file.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  // Help, the version and a bad option need no settings file.
  velota::CommandLine line = velota::parse_command_line(arguments);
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
  velota::Choices settings;
  const char* home = std::getenv("HOME");
  if (const std::optional<std::filesystem::path> file =
          velota::settings_file_path(std::getenv("XDG_CONFIG_HOME"), home)) {
    for (const std::string& warning : velota::apply_settings_file(*file, home, settings)) {
      std::cerr << warning << '\n';
    }
  }
  line = velota::parse_command_line(arguments, settings);
  std::error_code error;
  std::filesystem::path here = std::filesystem::current_path(error);
  if (error) here = ".";
  velota::DesktopApp app(line.choices.desktop, line.choices.data.value_or(here));
  return app.run();
}
