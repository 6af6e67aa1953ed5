// The desktop program's options: how the game is shown and sounded,
// nothing that changes the game. They start from the settings file's
// choices and win over them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/desktop/choices.h"

namespace velota {

struct CommandLine {
  enum class Action { play, help, version, refuse };
  Action action = Action::play;
  Choices choices;
  std::string problem;  // for refuse: the message for standard error
};

CommandLine parse_command_line(const std::vector<std::string_view>& arguments,
                               const Choices& from_settings = {});
std::string usage_text();
std::string version_text();

}  // namespace velota
