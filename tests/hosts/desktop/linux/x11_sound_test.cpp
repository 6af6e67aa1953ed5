// velota as a player starts it, in a real window, with a real sound server
// of the test's own: it says which output it took, and what the game sounds
// in its first seconds reaches the server's sink.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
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

  // The case's server, its place entered in the environment; otherwise
  // why it cannot start here.
  std::string start_server() {
    std::string why;
    server_ = SoundServer::start(GetParam().server, dir_, why);
    if (server_) server_->enter();
    return why;
  }

  testing::XSession x;
  testing::TempDir home;
  std::filesystem::path dir_;
  std::unique_ptr<SoundServer> server_;
};

TEST_P(DesktopSoundServer, TheGameIsHeardThroughTheServersOwnProtocol) {
  const Case& c = GetParam();
  const std::string why = start_server();
  if (!server_) GTEST_SKIP() << "no sound server of this kind here: " << why;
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

// A server stopped by SIGSTOP before the game starts: the window plays and
// Escape or Ctrl+C ends the game while the sound start still waits on the
// server, which it gives up within its limit with one line.
TEST_P(DesktopSoundServer, AFrozenServerHoldsNeitherTheGameNorItsEnd) {
  const std::string why = start_server();
  if (!server_) GTEST_SKIP() << "no sound server of this kind here: " << why;
  server_->freeze();
  for (const bool by_escape : {true, false}) {
    SCOPED_TRACE(by_escape ? "Escape" : "Ctrl+C");
    testing::ChildProcess velota({VELOTA_DESKTOP_PATH}, testing::desktop_environment(home.path()),
                                 home.path(), "velota");
    const std::optional<std::string> window = testing::find_window(velota.pid(), 10s);
    ASSERT_TRUE(window.has_value()) << "no window; " << velota.err();
    std::this_thread::sleep_for(500ms);  // the sound's start is under way
    if (by_escape) {
      testing::run_command({"xdotool", "key", "--window", *window, "Escape"});
    } else {
      velota.signal(SIGINT);
    }
    // Within the sound's limit, which the end waits for at most.
    const std::optional<int> code = velota.ended_within(10s);
    ASSERT_TRUE(code.has_value()) << "still running; " << velota.err();
    EXPECT_EQ(*code, 0) << velota.err();
    const std::string said = velota.err();
    const auto line = said.find("velota: no sound: ");
    EXPECT_NE(line, std::string::npos) << said;
    EXPECT_EQ(said.find("velota: no sound", line + 1), std::string::npos) << said;
  }
  server_->thaw();
}

// The server ends mid-game and another comes up in its place: one line says
// the sound stopped, and the sound comes back through the new server.
TEST_P(DesktopSoundServer, ASoundServerStartedAgainMidGameIsTakenAgain) {
  const std::string why = start_server();
  if (!server_) GTEST_SKIP() << "no sound server of this kind here: " << why;
  testing::ChildProcess velota({VELOTA_DESKTOP_PATH}, testing::desktop_environment(home.path()),
                               home.path(), "velota");
  const auto said = [&velota](const char* words) {
    for (int i = 0; i < 200 && velota.running(); ++i) {
      if (velota.err().find(words) != std::string::npos) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  };
  ASSERT_TRUE(testing::find_window(velota.pid(), 10s).has_value()) << velota.err();
  std::this_thread::sleep_for(1s);  // playing through the server
  server_.reset();
  ASSERT_TRUE(said("velota: the sound stopped: its server went away")) << velota.err();
  ASSERT_EQ(start_server(), "");
  EXPECT_TRUE(said("velota: sound again through ")) << velota.err();
  testing::end_by_ctrl_c(velota, 10s);
  const std::string err = velota.err();
  EXPECT_EQ(err.find("sound stopped"), err.rfind("sound stopped")) << err;
}

INSTANTIATE_TEST_SUITE_P(Servers, DesktopSoundServer, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace velota
