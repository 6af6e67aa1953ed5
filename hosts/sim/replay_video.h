// A replay made into a video on the simulated machine, through the same
// driver as `velota-sim --replay FILE --video OUT`: for the desktop
// program, which needs no window for it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "hosts/common/replay/replay_format.h"
#include "hosts/sim/video_recording.h"

namespace velota::sim {

// Plays `replay` (read from `replay_file`) on the pictures in `data_dir`
// into the video `choice` names. Empty when the video is written and the
// game went as recorded; else one plain sentence of what went wrong.
std::optional<std::string> make_replay_video(const Replay& replay,
                                             const std::filesystem::path& replay_file,
                                             const std::filesystem::path& data_dir,
                                             const VideoChoice& choice);

}  // namespace velota::sim
