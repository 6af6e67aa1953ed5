// Replacing a speaker schedule from the first new change's time on, the one
// rule the simulator, the sound output and the renderer all keep.
#include "platform/speaker_change.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace velota {
namespace {

using Schedule = std::vector<SpeakerChange>;

// One replacement: the schedule before, the new changes, and what must be left after. The name
// shows up in the trace of a failing case.
struct Case {
  std::string name;
  Schedule before;
  Schedule changes;
  Schedule after;
};

// Only the first new time decides the cut: with {15, 0}, the old changes at 20 and 30 go and the
// one at 10 stays. Equal times within the new part are both kept, in order.
TEST(SpeakerChange, ANewPartReplacesEverythingFromItsFirstChangeOn) {
  const Schedule tone = {{10, 500}, {20, 400}, {30, 0}};
  const std::vector<Case> cases = {
      {"into an empty schedule", {}, {{5, 100}, {9, 0}}, {{5, 100}, {9, 0}}},
      {"nothing new keeps all", tone, {}, tone},
      {"after the end appends",
       tone,
       {{40, 300}, {50, 0}},
       {{10, 500}, {20, 400}, {30, 0}, {40, 300}, {50, 0}}},
      {"at a change's time replaces it",
       tone,
       {{20, 350}, {25, 0}},
       {{10, 500}, {20, 350}, {25, 0}}},
      {"between two changes drops the later ones", tone, {{15, 0}}, {{10, 500}, {15, 0}}},
      {"before the first replaces all", tone, {{1, 200}}, {{1, 200}}},
      {"the same time twice in the new part",
       tone,
       {{30, 300}, {30, 0}},
       {{10, 500}, {20, 400}, {30, 300}, {30, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The function edits the schedule in place, so each container type starts from its own copy of
    // the case.
    Schedule vector_schedule = c.before;
    replace_from_first(vector_schedule, c.changes);
    EXPECT_EQ(vector_schedule, c.after);
    std::deque<SpeakerChange> deque_schedule(c.before.begin(), c.before.end());
    replace_from_first(deque_schedule, c.changes);
    // Copied back into a vector because a deque and a vector cannot be compared directly.
    EXPECT_EQ(Schedule(deque_schedule.begin(), deque_schedule.end()), c.after);
  }
}

}  // namespace
}  // namespace velota
