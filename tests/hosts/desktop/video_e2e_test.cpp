// The desktop program makes a replay's video through the simulator's own
// driver, with no window: the same video as velota-sim's, tagged with the
// game's score, level and date.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/hosts/sim/harness.h"
#include "tests/hosts/sim/video_frames.h"

namespace velota::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> tags_of(const fs::path& video) {
  return probe(video, {"-show_entries", "format_tags=title,SCORE,LEVEL,DATE_RECORDED"});
}

TEST(DesktopVideoTest, AReplaysVideoFromEitherProgramIsTheSameTaggedGame) {
  if (!ffmpeg_here()) GTEST_SKIP() << "no ffprobe and ffmpeg here";
  SimWorkspace w;
  ASSERT_EQ(record_defended_game(w, "game.vrec").exit_code, 0);
  const std::string best = stated_best(file_text(w.file("game.vrec")));
  // No settings file, no display: the video needs neither.
  const ChildRun desktop = run_child(
      {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "HOME=" + w.path().string(),
       "XDG_CONFIG_HOME=" + w.file("config").string(), "XDG_STATE_HOME=" + w.file("state").string(),
       VELOTA_DESKTOP_PATH, "--data", w.data().string(), "--replay", w.file("game.vrec").string(),
       "--video", w.file("desktop.webm").string(), "--video-scale", "1"});
  if (desktop.err.find("no video support") != std::string::npos) GTEST_SKIP() << desktop.err;
  ASSERT_EQ(desktop.exit_code, 0) << desktop.err;
  const SimRun sim = run_sim({"--data", w.data().string(), "--replay", w.file("game.vrec").string(),
                              "--video", w.file("sim.webm").string(), "--video-scale", "1"});
  ASSERT_EQ(sim.exit_code, 0) << sim.err;

  // "best SCORE LEVEL" ends the recording's end line.
  const std::string recording = file_text(w.file("game.vrec"));
  const std::size_t level_at = recording.find(" best ") + 6 + best.size() + 1;
  const std::string level = recording.substr(level_at, recording.find('\n', level_at) - level_at);
  const std::vector<std::string> tags = tags_of(w.file("desktop.webm"));  // in the file's order
  ASSERT_EQ(tags.size(), 4u);
  EXPECT_EQ(tags[0], "Velota: " + best + " points, level " + level);
  EXPECT_TRUE(std::regex_match(tags[1], std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d UTC)"))) << tags[1];
  EXPECT_EQ(tags[2], best);
  EXPECT_EQ(tags[3], level);
  EXPECT_EQ(tags_of(w.file("sim.webm")), tags);
  for (const char* what : {"format=duration", "stream=width,height,nb_frames"}) {
    EXPECT_EQ(probe(w.file("desktop.webm"), {"-show_entries", what}),
              probe(w.file("sim.webm"), {"-show_entries", what}))
        << what;
  }
  EXPECT_EQ(picture_times(w.file("desktop.webm")), picture_times(w.file("sim.webm")));
}

}  // namespace
}  // namespace velota::testing
