// A child started beside a test knows at once whether its program started:
// one that is not there is told apart from one that runs, without a wait.
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/game_data.h"

namespace velota::testing {
namespace {

TEST(ChildProcess, KnowsAtOnceWhetherItsProgramStarted) {
  struct Case {
    std::vector<std::string> argv;
    bool started;
  };
  const Case cases[] = {
      {{"sleep", "30"}, true},
      {{"true"}, true},
      {{"velota-no-such-program"}, false},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv.front());
    ChildProcess child(c.argv, ChildProcess::Environment{}, dir.path(), "child");
    EXPECT_EQ(child.started(), c.started);
    if (!c.started) {
      EXPECT_EQ(child.ended_within(kEndGrace), 127);
    }
  }
}

}  // namespace
}  // namespace velota::testing
