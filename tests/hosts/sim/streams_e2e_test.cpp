// velota-sim's standard streams as a shell may hand them over: closed
// (`2>&-`), or a pipe whose reader has gone (`| head -c1`). What was meant
// for a stream never lands in an output file, and an output lost is a
// failure that names it.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/hosts/sim/harness.h"
#include "tests/support/unread_output.h"

namespace velota::testing {
namespace {

namespace fs = std::filesystem;

// Every line of a JSON Lines file is one of the runner's objects.
void expect_json_lines_only(const fs::path& path) {
  ASSERT_TRUE(fs::exists(path)) << path;
  std::istringstream lines(file_text(path));
  int count = 0;
  for (std::string line; std::getline(lines, line);) {
    ++count;
    EXPECT_NO_THROW(parse_json_object(line)) << path.filename() << " line " << count;
  }
}

// Built by appending: GCC 12 at -O3 warns falsely on "..." + std::string.
std::string quoted(const fs::path& path) {
  std::string text(1, '\'');
  text += path.string();
  text += '\'';
  return text;
}

// A data directory with every picture, and one with none.
class StreamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(data);
    fs::create_directories(no_pictures);
    write_game_data(data);
  }

  TempDir dir;
  const fs::path data = dir.path() / "data";
  const fs::path no_pictures = dir.path() / "none";
};

TEST_F(StreamsTest, AClosedStandardStreamTakesNoFileOfTheRunnersPlace) {
  write_file(dir.path() / "keys", "1-2 p\n");
  struct Case {
    const char* name;
    std::string arguments;
    const char* closed;
    int exit_code;
  };
  const std::vector<Case> cases = {
      {"a wait given up, its message with standard error closed",
       "--data " + quoted(data) + " --max-wait 1", "2>&-", 3},
      {"the game's report with standard output closed", "--data " + quoted(no_pictures), "1>&-", 0},
      {"all three closed, with a key script",
       "--data " + quoted(data) + " --keys " + quoted(dir.path() / "keys") + " --max-wait 1",
       "0<&- 1>&- 2>&-", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path state = dir.path() / "s.jsonl";
    const fs::path tones = dir.path() / "t.jsonl";
    fs::remove(state);
    fs::remove(tones);
    std::string command = "exec ";
    command += quoted(VELOTA_SIM_PATH);
    command += ' ';
    command += c.arguments;
    command += " --state " + quoted(state) + " --tones " + quoted(tones) + " " + c.closed;
    const ChildRun run = run_child({"sh", "-c", command});
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    expect_json_lines_only(state);
    expect_json_lines_only(tones);
  }
}

TEST_F(StreamsTest, AReaderGoneFromStandardOutputIsAFailureNamingIt) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    const char* named;
  };
  const std::vector<Case> cases = {
      {"the state",
       {"--data", data.string(), "--frames", "20", "--state", "/dev/stdout"},
       "/dev/stdout"},
      {"the tones",
       {"--data", data.string(), "--frames", "20", "--tones", "/dev/stdout"},
       "/dev/stdout"},
      {"the game's report", {"--data", no_pictures.string()}, "standard output"},
      {"the help", {"--help"}, "standard output"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> argv{VELOTA_SIM_PATH};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const ChildRun run = run_with_output_unread(argv);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace velota::testing
