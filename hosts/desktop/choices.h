// What the player chose for this run, from the settings file and then the
// command line: how the game is shown and sounded, and where its pictures
// are. None of it changes the game.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "hosts/desktop/sdl_machine.h"

namespace velota {

struct Choices {
  DesktopOptions options;
  std::optional<std::filesystem::path> data_dir;  // none: the other places
};

// The options by name, the same in the settings file ("name = value") and
// on the command line ("--name value", "--name=value", or "--name" alone
// for a switch such as sharp). A later choice of the same thing wins; scale
// and window both choose the window's size.
bool is_option(std::string_view name);
bool is_switch(std::string_view name);
// Only in the settings file (the command line has its own --data).
bool is_file_only(std::string_view name);
// A name or value of the player's as a message shows it: in single quotes,
// every byte that is no printable ASCII (a terminal's control codes among
// them), a quote and a backslash as \xNN, and a long text cut to its start
// and its length.
std::string quoted(std::string_view text);
// Takes the value; returns what is wrong with it, or an empty text.
std::string choose(Choices& choices, std::string_view name, std::string_view value);
// The same for the presentation alone.
std::string choose(DesktopOptions& options, std::string_view name, std::string_view value);

}  // namespace velota
