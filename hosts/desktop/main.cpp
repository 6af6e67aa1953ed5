// velota: the game on the desktop. It reads its pictures from the data
// directory chosen at start (--data, VELOTA_DATA, the settings file, the
// installed data); the other options only choose how it is shown and
// sounded, first from the settings file and then from the command line.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/common/data_directory.h"
#include "hosts/desktop/command_line.h"
#include "hosts/desktop/desktop_app.h"
#include "hosts/desktop/settings_file.h"
#include "lib/files/standard_streams.h"

int main(int argc, char** argv) {
  velota::settle_standard_streams();
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  // Help, the version and a bad option need no settings file.
  velota::CommandLine line = velota::parse_command_line(arguments);
  switch (line.action) {
    case velota::CommandLine::Action::help:
    case velota::CommandLine::Action::version:
      std::cout << (line.action == velota::CommandLine::Action::help ? velota::usage_text()
                                                                     : velota::version_text());
      if (std::cout.flush()) return 0;
      std::cerr << "velota: cannot write standard output\n";
      return 1;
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
  line = velota::parse_command_line(arguments, settings.options);
  velota::DataDirectorySources sources = velota::data_directory_sources(line.data_dir, argv[0]);
  sources.settings_file = settings.data_dir;
  const velota::DataDirectory data = velota::choose_data_directory(sources);
  velota::DesktopApp app(line.options, data.path);
  return app.run();
}
