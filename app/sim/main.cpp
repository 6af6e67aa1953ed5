// velota-sim: the game on the simulated machine, driven by a key script, in
// virtual time. Standard output carries exactly what the game writes there;
// the runner's own messages go to standard error.
//
// Exit status: 0 when the program ended; 1 when an output could not be
// written; 2 for a bad option or key script; 3 when a wait could not end.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/data_directory.h"
#include "app/plain_failure.h"
#include "app/sim/bad_input.h"
#include "app/sim/driver.h"
#include "app/sim/key_script.h"
#include "app/sim/options.h"
#include "app/system.h"
#include "platform/backends/sim/sim_machine.h"

namespace {

using namespace velota;
using namespace velota::sim;

constexpr int kExitOutputFailed = 1;
constexpr int kExitBadInput = 2;
constexpr int kExitGaveUp = 3;

void say(const std::string& message) { std::fprintf(stderr, "velota-sim: %s\n", message.c_str()); }
void say_plainly(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

KeyScript read_key_script(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in || std::filesystem::is_directory(path)) {
    throw BadInput("--keys: cannot read " + path.string());
  }
  std::ostringstream text;
  text << in.rdbuf();
  return KeyScript::parse(text.str(), path.string());
}

std::string key_described(int code) {
  struct Named {
    int code;
    const char* name;
  };
  static constexpr Named kGameKeys[] = {{1, "Escape"}, {25, "P"},    {56, "Alt"},  {57, "Space"},
                                        {72, "Up"},    {75, "Left"}, {77, "Right"}};
  for (const Named& key : kGameKeys) {
    if (key.code == code)
      return std::string(key.name) + " (scan code " + std::to_string(code) + ")";
  }
  return "scan code " + std::to_string(code);
}

// The wait could not end within the limit: say which frame waited for what.
std::string gave_up_message(const SimGaveUp& gave_up, int frame, double max_wait) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%g", max_wait);
  std::string what;
  switch (gave_up.why) {
    case WaitFor::key:
      what = "for " + key_described(gave_up.key);
      break;
    case WaitFor::clock:
      what = "for the clock";
      break;
    case WaitFor::tone:
      what = "for the tone player";
      break;
    case WaitFor::count:
      what = "in a busy count";
      break;
  }
  return "frame " + std::to_string(frame) + ": waited " + seconds + " s " + what;
}

int run(const SimOptions& options, const DataDirectory& data, const KeyScript& script) {
  SimMachine::Options machine_options;
  machine_options.start_time_of_day = options.start_time;
  machine_options.max_wait = static_cast<Nanoseconds>(std::llround(options.max_wait * 1e9));
  machine_options.interactive = false;
  SimMachine machine(machine_options);
  machine.forward_output(
      [](std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stdout); });

  System system(machine, data.path);
  SimDriver driver(machine, system, options, script);
  system.tone.set_observer(&driver);

  int status = 0;
  try {
    // Its own exit status says how the run went; an end through a failure
    // gets the plain line the desktop program gives.
    const RunResult result = system.run(&driver);
    if (const auto line = plain_failure_line("velota-sim", result, data.path)) say_plainly(*line);
  } catch (const SimGaveUp& gave_up) {
    say(gave_up_message(gave_up, driver.frame(), options.max_wait));
    status = kExitGaveUp;
  }
  std::fflush(stdout);
  if (auto problem = driver.finish(machine.ending())) {
    say(*problem);
    if (status == 0) status = kExitOutputFailed;
  }
  system.tone.set_observer(nullptr);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  try {
    const SimOptions options = parse_options(args);
    if (options.help) {
      std::fputs(usage().c_str(), stdout);
      return 0;
    }
    const DataDirectory data =
        choose_data_directory(data_directory_sources(options.data_dir, argv[0]));
    if (!std::filesystem::is_directory(data.path)) {
      throw BadInput(std::string(describe(data.from)) + ": " + data.path.string() +
                     " is not a directory");
    }
    const KeyScript script = options.keys_file ? read_key_script(*options.keys_file) : KeyScript{};
    return run(options, data, script);
  } catch (const BadInput& bad) {
    say(bad.what());
    std::fputs(usage().c_str(), stderr);
    return kExitBadInput;
  }
}
