// Runs the velota program itself, headless (SDL's dummy video and sound
// drivers), in a directory of small game data: it must play until told to
// stop and then end cleanly with exit code 0, or to end through a failure
// with its report, a plain line on standard error and exit code 1.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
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

#include "game/tuning.h"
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

  // Whether the game's own thread ("velota-game") runs within `limit`: by
  // then the program has set up its handling of signals.
  bool game_thread_within(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    const fs::path tasks = fs::path("/proc") / std::to_string(child_.pid()) / "task";
    while (running() && std::chrono::steady_clock::now() < until) {
      std::error_code error;
      for (const auto& task : fs::directory_iterator(tasks, error)) {
        if (contents(task.path() / "comm") == "velota-game\n") return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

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
    // The games it keeps stay in the test's directory.
    s.environment = {{"SDL_VIDEODRIVER", video_driver},
                     {"SDL_AUDIODRIVER", "dummy"},
                     {"XDG_STATE_HOME", (dir / "state").string()}};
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

// The last picture the game reads at start, before it draws its first scene
// and plays.
constexpr const char* kLastPictureRead = "roa2";

// Sees the files of a directory closed after reading, so that a test can
// wait until the program has read its pictures instead of for a fixed time.
class ReadWatch {
 public:
  explicit ReadWatch(const fs::path& dir) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0 && inotify_add_watch(fd_, dir.c_str(), IN_CLOSE_NOWRITE) < 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~ReadWatch() {
    if (fd_ >= 0) close(fd_);
  }
  ReadWatch(const ReadWatch&) = delete;
  ReadWatch& operator=(const ReadWatch&) = delete;

  // Whether `name` was read and closed within `limit`.
  bool read_within(const std::string& name, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (fd_ >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd ready{fd_, POLLIN, 0};
      if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
      alignas(inotify_event) char buffer[4096];
      const ssize_t got = read(fd_, buffer, sizeof buffer);
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0 && name == event->name) return true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return false;
  }

 private:
  int fd_ = -1;
};

class DesktopSmoke : public ::testing::Test {
 protected:
  void SetUp() override { testing::write_game_data(data.path()); }
  testing::TempDir data;
};

TEST_F(DesktopSmoke, PlaysUntilCtrlCSigtermOrSighupAndEndsCleanly) {
  // SIGHUP: the terminal it was started from went away.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    ReadWatch reads(data.path());
    Velota velota(data.path(), {});
    ASSERT_TRUE(velota.game_thread_within(kEndLimit)) << contents(data.path() / "velota.err");
    ASSERT_TRUE(reads.read_within(kLastPictureRead, kEndLimit))
        << contents(data.path() / "velota.err");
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
  // A walking picture too wide for the screen: the first frame draws it,
  // so every run ends there, trapped, whatever the presentation.
  testing::write_file(data.path() / "spri2",
                      testing::solid_picture_file(640, 16, 3, tuning::kPictureWords));
  std::optional<Ended> plain;
  for (const std::vector<std::string>& options : {std::vector<std::string>{},
                                                  {"--sharp", "--mute", "--fullscreen"},
                                                  {"--volume", "10", "--scale", "1"}}) {
    SCOPED_TRACE(options.empty() ? "no options" : options.front());
    Velota velota(data.path(), options);
    const std::optional<Ended> ended = velota.ended_within(kEndLimit);
    ASSERT_TRUE(ended.has_value()) << "still running";
    EXPECT_EQ(ended->exit_code, 1);
    EXPECT_EQ(ended->out, "") << "a failure in play ends without the report";
    EXPECT_EQ(ended->err, "velota: the game stopped on a failure: Illegal function call (5)\n");
    if (!plain) {
      plain = ended;
    } else {
      EXPECT_EQ(ended->out, plain->out);
      EXPECT_EQ(ended->err, plain->err);
    }
  }
}

TEST_F(DesktopSmoke, StartedFromTheRootWithoutOptionsItFindsItsDataAndPlays) {
  // The pictures of its build tree, beside its bin/.
  ReadWatch reads(fs::path(VELOTA_DESKTOP_PATH).parent_path().parent_path() / "data");
  Velota velota(data.path(), {}, "dummy", StartIn::root_unnamed);
  // Others may read the same pictures: the game's thread says it is this one.
  ASSERT_TRUE(velota.game_thread_within(kEndLimit)) << contents(data.path() / "velota.out");
  ASSERT_TRUE(reads.read_within(kLastPictureRead, kEndLimit))
      << contents(data.path() / "velota.out");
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
  // A game that never showed a picture is no game to keep.
  EXPECT_FALSE(fs::exists(data.path() / "state/velota/last"));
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
