#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/common/system.h"
#include "hosts/sim/sim_machine.h"
#include "support/game_data.h"

namespace velota {
namespace {

constexpr std::string_view kPrompt = "\r\nHit any key to return to system";
constexpr Nanoseconds kPromptDelay = 434'782'608;  // 200 x 1000 passes of the busy count

// Keeps what the console did, and when.
class ConsoleLog : public SimMachine {
 public:
  explicit ConsoleLog(bool interactive) : SimMachine(options(interactive)) {}

  struct Event {
    std::string what;
    Nanoseconds at;
  };

  void write_output(std::string_view bytes) override {
    events.push_back({"write " + std::string(bytes), now()});
    SimMachine::write_output(bytes);
  }
  void discard_typed_keys() override {
    events.push_back({"discard", now()});
    SimMachine::discard_typed_keys();
  }
  void read_key() override {
    events.push_back({"read key", now()});
    if (on_read_key) on_read_key();
    SimMachine::read_key();
  }

  std::vector<Event> events;
  std::function<void()> on_read_key;

 private:
  static Options options(bool interactive) {
    Options o;
    o.interactive = interactive;
    return o;
  }
};

class Termination : public ::testing::TestWithParam<bool> {
 protected:
  Termination() : machine(GetParam()), system(machine, data.path()) {
    testing::write_game_data(data.path());
    // The program's state at a failure during set-up: a mode set, a picture
    // file open, the keyboard handler in, a tone sounding.
    system.display.set_screen_mode(9, 1, 0);
    system.files.open_input_file("spri");
    system.keyboard.key_state(-1);
    system.tone.play_tone(440, 18.0f);
    machine.events.clear();
  }

  void expect_everything_given_back() {
    EXPECT_FALSE(system.files.is_open());
    EXPECT_FALSE(system.tone.player().active());
    ASSERT_FALSE(machine.speaker_schedule().empty());
    EXPECT_EQ(machine.speaker_schedule().back().divisor, 0u);
    EXPECT_EQ(system.display.state().mode, 0);
    EXPECT_EQ(machine.shown().width, 0);  // the text mode of the start is back
    EXPECT_FALSE(system.keyboard.handler_installed());
  }

  testing::TempDir data;
  ConsoleLog machine;
  System system;
};

TEST_P(Termination, PromptOnlyAfterAReportAtTheConsole) {
  const bool interactive = GetParam();
  const Nanoseconds start = machine.now();
  bool handler_in_at_key = true;
  machine.on_read_key = [&] { handler_in_at_key = system.keyboard.handler_installed(); };

  system.terminate(true);

  expect_everything_given_back();
  if (!interactive) {
    EXPECT_TRUE(machine.events.empty());  // redirected: no prompt, no wait
    EXPECT_EQ(machine.now(), start);
    return;
  }
  ASSERT_EQ(machine.events.size(), 4u);
  EXPECT_EQ(machine.events[0].what, "write " + std::string(kPrompt));
  EXPECT_EQ(machine.events[1].what, "discard");
  EXPECT_EQ(machine.events[2].what, "read key");
  EXPECT_EQ(machine.events[3].what, "write \r\n");
  // Keys are dropped only after the delay, so one released just before the
  // failure cannot dismiss the prompt.
  EXPECT_NEAR(machine.events[1].at - machine.events[0].at, kPromptDelay, 1);
  EXPECT_EQ(machine.events[2].at, machine.events[1].at);
  EXPECT_EQ(machine.keys_discarded(), 1);
  EXPECT_EQ(machine.keys_read(), 1);
  // The game's handler would keep the key from the console.
  EXPECT_FALSE(handler_in_at_key);
}

TEST_P(Termination, NormalEndShowsNoPrompt) {
  const Nanoseconds start = machine.now();
  system.terminate(false);
  expect_everything_given_back();
  EXPECT_TRUE(machine.events.empty());
  EXPECT_EQ(machine.keys_read(), 0);
  EXPECT_EQ(machine.now(), start);
}

TEST_P(Termination, ReportStaysInTheModeOfTheFailureUntilTheKey) {
  // The report and the prompt go out while the graphics mode is still shown.
  int width_at_key = -1;
  machine.on_read_key = [&] { width_at_key = machine.shown().width; };
  system.terminate(true);
  if (GetParam()) {
    EXPECT_EQ(width_at_key, 640);
  }
}

// A picture file missing at set-up: the report, the prompt at the console only, exit code 0.
TEST(RunEnd, MissingPictureIsReportedOnTheConsole) {
  for (const bool interactive : {false, true}) {
    SCOPED_TRACE(interactive);
    testing::TempDir empty;
    ConsoleLog machine(interactive);
    System system(machine, empty.path());
    const Ending result = system.run();
    EXPECT_EQ(result.reason, EndReason::failure);
    const std::string& out = machine.output();
    EXPECT_EQ(out.rfind("\r\nFile not found in line 70 of module VELOTA   at address ", 0), 0u)
        << out;
    const std::string prompt = std::string(kPrompt) + "\r\n";
    const bool prompted = out.size() > prompt.size() && out.ends_with(prompt);
    EXPECT_EQ(prompted, interactive) << out;
    EXPECT_EQ(machine.keys_read(), interactive ? 1 : 0);
    EXPECT_EQ(machine.shown().width, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Console, Termination, ::testing::Bool(), [](const auto& info) {
  return info.param ? "Interactive" : "Redirected";
});

}  // namespace
}  // namespace velota
