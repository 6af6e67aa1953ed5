// velota as a player starts it, in a real window, with a real sound server
// of the test's own: it says which output it took, and what the game sounds
// in its first seconds reaches the server's sink.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include "bench/desktop/sound_recording.h"
#include "tests/support/desktop_child.h"
#include "tests/support/game_data.h"
#include "tests/support/sound_server.h"
#include "tests/support/x_session.h"

namespace velota {
namespace {

using namespace std::chrono_literals;
using testing::SoundServer;

struct Case {
  const char* name;
  SoundServer::Kind server;
  const char* said;  // what velota says of its output
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const Case kCases[] = {
    {"PulseAudio", SoundServer::Kind::pulse, "velota: sound through pulse: PulseAudio"},
    {"PipeWire", SoundServer::Kind::pipewire, "velota: sound through pipewire: PipeWire"},
};

class DesktopSoundServer : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    ASSERT_EQ(x.problem(), "");
    char pattern[] = "/tmp/velota-sound-XXXXXX";  // short: sockets live in it
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    server_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  testing::XSession x;
  testing::TempDir home;
  std::filesystem::path dir_;
  std::unique_ptr<SoundServer> server_;
};

TEST_P(DesktopSoundServer, TheGameIsHeardThroughTheServersOwnProtocol) {
  const Case& c = GetParam();
  std::string why;
  server_ = SoundServer::start(c.server, dir_, why);
  if (!server_) GTEST_SKIP() << "no sound server of this kind here: " << why;
  server_->enter();
  bench::SoundRecording recording(SoundServer::kMonitor);
  const auto started = bench::SteadyClock::now();
  {
    // Started without --data, it plays on the build's data (data/ beside it).
    testing::ChildProcess velota(
        {VELOTA_DESKTOP_PATH},
        testing::desktop_environment(home.path(), {{"VELOTA_SOUND", "auto"}}), home.path(),
        "velota");
    std::optional<bench::SteadyClock::time_point> heard;
    for (int i = 0; i < 200 && !heard && velota.running(); ++i) {
      std::this_thread::sleep_for(50ms);
      heard = recording.onset_after(started, 30ms);
    }
    EXPECT_TRUE(heard.has_value()) << "nothing heard at the sink in 10 s; " << velota.err();
    testing::end_by_ctrl_c(velota, 10s);
    EXPECT_NE(velota.err().find(c.said), std::string::npos) << velota.err();
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, DesktopSoundServer, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace velota
