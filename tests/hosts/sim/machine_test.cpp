// The simulated machine's give-up on waits that cannot end, and what it
// keeps of the speaker.
#include <gtest/gtest.h>

#include <vector>

#include "hosts/sim/sim_machine.h"

namespace velota {
namespace {

constexpr Nanoseconds kPoll = 50'000'000;  // as the keyboard's wait for a key polls

struct GaveUp {
  int calls = 0;
  Nanoseconds now = 0;
  Nanoseconds waited_for_keys = 0;
  Nanoseconds reported = 0;
};

// The game's wait for a key that never comes, poll after poll.
GaveUp wait_for_a_key_in_vain(Nanoseconds max_wait, bool keys_only_between_frames) {
  SimMachine::Options options;
  options.max_wait = max_wait;
  options.keys_only_between_frames = keys_only_between_frames;
  SimMachine machine(options);
  machine.advance(123'456'789);  // the wait starts in the middle of a run
  GaveUp result;
  try {
    for (;;) {
      ++result.calls;
      machine.wait(machine.now() + kPoll, WaitFor::key, 57);
    }
  } catch (const SimGaveUp& gave_up) {
    result.reported = gave_up.waited;
  }
  result.now = machine.now();
  result.waited_for_keys = machine.waited(WaitFor::key);
  return result;
}

TEST(SimMachineTest, AKeyWaitThatNoKeyCanEndGoesStraightToTheLimit) {
  // Where the step-by-step polls would have left the machine, at once.
  for (const Nanoseconds max_wait : {Nanoseconds{1'030'000'000}, Nanoseconds{1'000'000'000},
                                     Nanoseconds{40'000'000}, Nanoseconds{7'777'777'777}}) {
    SCOPED_TRACE(max_wait);
    const GaveUp slow = wait_for_a_key_in_vain(max_wait, false);
    const GaveUp fast = wait_for_a_key_in_vain(max_wait, true);
    EXPECT_EQ(fast.calls, 1);
    EXPECT_EQ(fast.now, slow.now);
    EXPECT_EQ(fast.waited_for_keys, slow.waited_for_keys);
    EXPECT_EQ(fast.reported, slow.reported);
    EXPECT_GT(fast.reported, max_wait);
  }
  // The longest limit the runner takes, 1e9 s, in one call too.
  const GaveUp longest = wait_for_a_key_in_vain(1'000'000'000'000'000'000, true);
  EXPECT_EQ(longest.calls, 1);
  EXPECT_EQ(longest.waited_for_keys, 1'000'000'000'000'000'000);
}

TEST(SimMachineTest, AKeyAlreadyInTheKeyboardStillEndsTheWait) {
  SimMachine::Options options;
  options.keys_only_between_frames = true;
  SimMachine machine(options);
  const std::vector<std::uint8_t> space{57};
  machine.send_keyboard_bytes(space);
  machine.wait(kPoll, WaitFor::key, 57);
  EXPECT_EQ(machine.now(), 0);
}

TEST(SimMachineTest, TheSpeakerScheduleIsKeptOnlyForWhoAsksForIt) {
  const std::vector<SpeakerChange> tone{{1'000, 2711}, {5'000'000, 0}};
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep);
    SimMachine::Options options;
    options.keep_speaker_schedule = keep;
    SimMachine machine(options);
    for (int i = 0; i < 3; ++i) machine.speaker(tone);
    EXPECT_EQ(machine.speaker_schedule().size(), keep ? 2u : 0u);
  }
}

TEST(SimMachineTest, PicturesAreKeptOnlyForWhoAsksForThem) {
  const std::vector<std::uint8_t> pixels{1, 2, 3, 4, 5, 6};
  const std::vector<Rgb> palette(16, Rgb{1, 2, 3});
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep);
    SimMachine::Options options;
    options.keep_pictures = keep;
    SimMachine machine(options);
    int seen = 0;
    machine.on_show([&](const ShownPicture& shown) {
      ++seen;
      EXPECT_EQ(shown.width, 3);
    });
    Picture picture;
    picture.width = 3;
    picture.height = 2;
    picture.pixels = pixels;
    picture.palette = palette;
    machine.show(picture);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(machine.shown().width, 3);
    EXPECT_EQ(machine.shown().height, 2);
    EXPECT_EQ(machine.shown().pixels, keep ? pixels : std::vector<std::uint8_t>{});
  }
}

}  // namespace
}  // namespace velota
