// Through velota-sim: a run ended by a signal while it writes its sound, its
// screens or its video keeps the screens it finished and leaves no
// temporary file.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/hosts/sim/harness.h"
#include "tests/support/x_session.h"

namespace velota::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The hidden names (".a.wav.PID.N.tmp") under these directories.
std::vector<std::string> hidden_files(const std::vector<fs::path>& dirs) {
  std::vector<std::string> names;
  for (const fs::path& dir : dirs) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(".")) names.push_back(entry.path().string());
    }
  }
  return names;
}

bool is_there(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

// The sound is written at the end of a run: a lost game that waits 1000
// virtual seconds for Space makes about 100 MB of it. The screens are
// written frame by frame; each one's temporary file lives only while that
// frame is written, so the signal comes a little later in every round. The
// video is written as the game goes, in a temporary file from the start.
struct Output {
  const char* what;
  std::vector<std::string> options;
  std::string keys;
  int rounds;
};

// True once `output`'s writing is under way.
bool writing(const Output& output, const fs::path& dir) {
  if (output.options[0] == "--screens") return is_there(dir / "shots" / "frame-000002.png");
  for (const std::string& name : hidden_files({dir})) {
    if (name.find("/.a.wav.") != std::string::npos || name.find("/.a.webm.") != std::string::npos)
      return true;
  }
  return false;
}

TEST(SignalsTest, AnEndSignalLeavesFinishedOutputsAndNoTemporaryFile) {
  const Output outputs[] = {
      {"sound", {"--wav", "a.wav", "--max-wait", "1000"}, "", 1},
      {"screens", {"--screens", "shots", "--frames", "2000000"}, "1-2000000 space right\n", 4},
      {"video", {"--video", "a.webm", "--frames", "2000000"}, "1-2000000 space right\n", 2},
  };
  const std::pair<int, const char*> signals[] = {
      {SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
  for (const Output& output : outputs) {
    for (const auto& [signal_number, signal_name] : signals) {
      for (int round = 0; round < output.rounds; ++round) {
        SCOPED_TRACE(std::string(output.what) + ", " + signal_name + ", round " +
                     std::to_string(round));
        SimWorkspace workspace;
        write_file(workspace.file("keys.txt"), output.keys);
        std::vector<std::string> argv{VELOTA_SIM_PATH, "--data", workspace.data().string(),
                                      "--keys", workspace.file("keys.txt").string()};
        argv.insert(argv.end(), output.options.begin(), output.options.end());
        ChildProcess sim(argv, ChildProcess::Environment{}, workspace.path(), "sim");
        const auto give_up = std::chrono::steady_clock::now() + 30s;
        while (!writing(output, workspace.path()) && sim.running() &&
               std::chrono::steady_clock::now() < give_up) {
          std::this_thread::sleep_for(200us);
        }
        // A build without FFmpeg's libraries says so and makes no video.
        if (!writing(output, workspace.path()) &&
            sim.err().find("no video support") != std::string::npos) {
          continue;
        }
        ASSERT_TRUE(writing(output, workspace.path())) << sim.err();
        std::this_thread::sleep_for(std::chrono::microseconds(round * 700));
        sim.signal(signal_number);
        const std::optional<int> code = sim.ended_within(10s);
        ASSERT_TRUE(code.has_value());
        EXPECT_EQ(*code, 128 + signal_number) << sim.err();
        EXPECT_EQ(hidden_files({workspace.path(), workspace.file("shots")}),
                  std::vector<std::string>{});
        EXPECT_FALSE(is_there(workspace.file("a.wav")));  // never finished, never named
        EXPECT_FALSE(is_there(workspace.file("a.webm")));
        if (output.options[0] == "--screens") {
          EXPECT_TRUE(is_there(workspace.file("shots") / "frame-000001.png"));
        }
      }
    }
  }
}

}  // namespace
}  // namespace velota::testing
