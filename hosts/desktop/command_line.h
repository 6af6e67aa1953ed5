// The desktop program's options: where the pictures are, and how the game
// is shown and sounded; nothing that changes the game. The presentation
// starts from the settings file's choices, and the options win over them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/desktop/choices.h"
#include "hosts/sim/video_recording.h"

namespace velota {

struct CommandLine {
  enum class Action { play, help, version, refuse };
  Action action = Action::play;
  DesktopOptions options;
  std::optional<std::filesystem::path> data_dir;     // --data DIR
  std::optional<std::filesystem::path> record_file;  // --record FILE: the game as a replay
  std::optional<std::filesystem::path> replay_file;  // --replay FILE: play it in the window
  std::optional<sim::VideoChoice> video;  // --video FILE (with --replay): made, not shown
  bool scores = false;                    // --scores: print the ten best
  bool keys = false;                      // --keys: print the keys in force
  std::string problem;                    // for refuse: the message for standard error
};

CommandLine parse_command_line(const std::vector<std::string_view>& arguments,
                               const DesktopOptions& from_settings = {});
std::string usage_text();
std::string version_text();

}  // namespace velota
