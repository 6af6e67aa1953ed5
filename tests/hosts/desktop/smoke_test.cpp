// Runs the velota program itself, headless (SDL's dummy video and sound
// drivers), in a directory of small game data: it must play until told to
// stop and then end cleanly with exit code 0, or to end through a failure
// with its report, a plain line on standard error and exit code 1.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/game_data.h"

namespace velota {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
namespace fs = std::filesystem;

struct Ended {
  int exit_code = -1;
  std::string out;
  std::string err;
};

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// How velota is started: in `dir`, told through VELOTA_DATA that its data
// is there; or in "/" without a word about its data, as a desktop menu
// starts it, so that it must find the data of its build tree itself.
enum class StartIn { data_dir, root_unnamed };

// velota started with standard output and error going to files in `dir`.
class Velota {
 public:
  Velota(const fs::path& dir, const std::vector<std::string>& options,
         const char* video_driver = "dummy", StartIn start = StartIn::data_dir)
      : child_(command(options), setup(dir, video_driver, start), dir, "velota") {}

  bool running() { return child_.running(); }
  void signal(int number) { child_.signal(number); }

  // Waits up to `limit` for the program to end.
  std::optional<Ended> ended_within(std::chrono::milliseconds limit) {
    const std::optional<int> code = child_.ended_within(limit);
    if (!code) return std::nullopt;
    return Ended{*code, child_.out(), child_.err()};
  }

 private:
  static std::vector<std::string> command(const std::vector<std::string>& options) {
    std::vector<std::string> argv{VELOTA_DESKTOP_PATH};
    argv.insert(argv.end(), options.begin(), options.end());
    return argv;
  }
  static testing::ChildProcess::Setup setup(const fs::path& dir, const char* video_driver,
                                            StartIn start) {
    testing::ChildProcess::Setup s;
    s.environment = {{"SDL_VIDEODRIVER", video_driver}, {"SDL_AUDIODRIVER", "dummy"}};
    s.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
    if (start == StartIn::data_dir) {
      s.environment.push_back({"VELOTA_DATA", dir.string()});
    } else {
      s.directory = "/";
      s.unset.push_back("VELOTA_DATA");
    }
    return s;
  }

  testing::ChildProcess child_;
};

// Generous: a sanitizer build on a busy machine starts and ends slowly.
constexpr auto kEndLimit = std::chrono::seconds(30);

class DesktopSmoke : public ::testing::Test {
 protected:
  void SetUp() override { testing::write_game_data(data.path()); }
  testing::TempDir data;
};

TEST_F(DesktopSmoke, PlaysUntilCtrlCSigtermOrSighupAndEndsCleanly) {
  // SIGHUP: the terminal it was started from went away.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    Velota velota(data.path(), {});
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ASSERT_TRUE(velota.running()) << contents(data.path() / "velota.err");
    velota.signal(signal);
    const std::optional<Ended> ended = velota.ended_within(kEndLimit);
    ASSERT_TRUE(ended.has_value()) << "still running after the signal";
    EXPECT_EQ(ended->exit_code, 0);
    EXPECT_THAT(ended->out, IsEmpty()) << "no failure report";
    EXPECT_THAT(ended->err, Not(HasSubstr("cannot open a window")));
  }
}

TEST_F(DesktopSmoke, PresentationOptionsPlayTheSameGame) {
  Velota velota(data.path(), {"--sharp", "--mute", "--fullscreen"});
  std::this_thread::sleep_for(std::chrono::seconds(1));
  ASSERT_TRUE(velota.running());
  velota.signal(SIGINT);
  const std::optional<Ended> ended = velota.ended_within(kEndLimit);
  ASSERT_TRUE(ended.has_value());
  EXPECT_EQ(ended->exit_code, 0);
  EXPECT_THAT(ended->err, IsEmpty()) << "--mute asks for no sound: nothing to say";
}

TEST_F(DesktopSmoke, StartedFromTheRootWithoutOptionsItFindsItsDataAndPlays) {
  Velota velota(data.path(), {}, "dummy", StartIn::root_unnamed);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  ASSERT_TRUE(velota.running()) << contents(data.path() / "velota.out");
  velota.signal(SIGINT);
  const std::optional<Ended> ended = velota.ended_within(kEndLimit);
  ASSERT_TRUE(ended.has_value());
  EXPECT_EQ(ended->exit_code, 0);
  EXPECT_THAT(ended->out, IsEmpty()) << "no failure report";
}

TEST_F(DesktopSmoke, AMissingPictureIsReportedPlainlyAndExitsWithOne) {
  fs::remove(data.path() / "spri");
  Velota velota(data.path(), {});
  const std::optional<Ended> ended = velota.ended_within(kEndLimit);
  ASSERT_TRUE(ended.has_value()) << "a report without a console waits for no key";
  EXPECT_EQ(ended->exit_code, 1);
  EXPECT_THAT(ended->out, HasSubstr("File not found in line 70 of module VELOTA"));
  EXPECT_THAT(ended->err, HasSubstr("velota: cannot read \"spri\" in " + data.path().string() +
                                    ": File not found\n"));
}

TEST_F(DesktopSmoke, AMissingDataDirectoryGivesTheReportByteForByteAndThePlainLine) {
  Velota velota(data.path(), {"--data", "/nonexistent"});
  const std::optional<Ended> ended = velota.ended_within(kEndLimit);
  ASSERT_TRUE(ended.has_value());
  EXPECT_EQ(ended->exit_code, 1);
  EXPECT_TRUE(std::regex_match(
      ended->out, std::regex("\r\nPath not found in line 70 of module VELOTA   at address "
                             "[0-9A-F]{4}:[0-9A-F]{4}\r\n")))
      << ended->out;
  EXPECT_EQ(ended->err, "velota: cannot read \"spri\" in /nonexistent: Path not found\n");
}

TEST_F(DesktopSmoke, WithoutADisplayTheModeIsRefusedAndTheReasonGiven) {
  // The X11 driver with no display to connect to.
  Velota velota(data.path(), {}, "x11");
  const std::optional<Ended> ended = velota.ended_within(kEndLimit);
  ASSERT_TRUE(ended.has_value());
  EXPECT_EQ(ended->exit_code, 1);
  EXPECT_THAT(ended->out, HasSubstr("Illegal function call"));
  // The one line that says why, and no other.
  EXPECT_THAT(ended->err, HasSubstr("velota: cannot open a window: "));
  EXPECT_EQ(std::count(ended->err.begin(), ended->err.end(), '\n'), 1) << ended->err;
}

TEST_F(DesktopSmoke, UnknownOptionsAreRefused) {
  struct Case {
    std::vector<std::string> options;
    int exit_code;
    std::string out, err;
  };
  const std::vector<Case> cases = {
      {{"--speed"}, 2, "", "unknown option '--speed'"},
      {{"--data"}, 2, "", "--data needs a directory"},
      {{"--mute=yes"}, 2, "", "unknown option '--mute=yes'"},
      {{"--help"}, 0, "--fullscreen", ""},
      {{"--version"}, 0, "velota ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.front());
    Velota velota(data.path(), c.options);
    const std::optional<Ended> ended = velota.ended_within(kEndLimit);
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(ended->exit_code, c.exit_code);
    EXPECT_THAT(ended->out, HasSubstr(c.out));
    EXPECT_THAT(ended->err, HasSubstr(c.err));
  }
}

}  // namespace
}  // namespace velota
