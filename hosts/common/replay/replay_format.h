// A recorded game as a small text file (.vrec; docs/replay.md has the
// format): what the game was given that a person or the clock decided, the
// start time of day and every key byte with the point the game took it at,
// plus checkpoints of the game's state to prove a replay agrees with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace velota {

inline constexpr std::string_view kReplayMagic = "velota-replay";
inline constexpr int kReplayVersion = 1;
// Far more than a day of play; anything longer is not a replay of ours.
inline constexpr std::size_t kMostReplayBytes = 8u << 20;
// A whole-state digest after every frame; field digests every so many frames.
inline constexpr int kFieldDigestEvery = 32;
// The most steps a frame may account for (and the start, before the first). A frame of play takes
// about 18 steps, and the story after a lost game 40 a second of waiting for
// Space: so this allows over a minute and a half at the story for every
// frame played. A replay that claims more is not one of ours, and a player of
// it would play for ever.
inline constexpr std::int64_t kMostStepsPerFrame = 4096;

// One answer of the machine that the game's course depends on, at the step
// it came: steps count every wait and every keyboard read, from 0.
struct ReplayInput {
  enum class Kind : std::uint8_t {
    byte,      // the keyboard read returned this byte (others return none)
    early,     // the wait returned before its deadline, the clock unchanged
    jump,      // the wait returned late: the clock moved `late` ns past it
    host_end,  // the host ended the game here (`reason`), throwing if `thrown`
  };
  std::int64_t step = 0;
  Kind kind = Kind::byte;
  std::uint8_t byte = 0;
  std::int64_t late = 0;
  EndReason reason = EndReason::closed;
  bool thrown = false;
  friend bool operator==(const ReplayInput&, const ReplayInput&) = default;
};

// How the game ended and where it had got to.
struct ReplayEnd {
  EndReason reason = EndReason::escape;
  int failure = 0;
  int frames = 0;
  std::int64_t steps = 0;  // waits and keyboard reads in all
  long score = 0;          // at the end
  int level = 1;
  long best_score = 0;  // the highest score of the run (a lost game starts again)
  int best_level = 1;
  friend bool operator==(const ReplayEnd&, const ReplayEnd&) = default;
};

// The field digests after one frame, a character per field of the state.
struct ReplayFields {
  int frame = 0;
  std::string digests;
  friend bool operator==(const ReplayFields&, const ReplayFields&) = default;
};

struct Replay {
  int version = kReplayVersion;
  std::string program;        // the version of the program that recorded it
  std::string data;           // the data set's fingerprint, 16 hex digits
  std::int64_t start_ns = 0;  // the time of day at the start, ns after midnight
  std::vector<ReplayInput> inputs;
  std::string checks;  // one digest character per frame, frame 1 first
  std::vector<ReplayFields> fields;
  ReplayEnd end;
  friend bool operator==(const Replay&, const Replay&) = default;
};

std::string write_replay(const Replay& replay);
// The replay of a text; nullopt, with why in plain words in `error`, for a
// truncated, oversized or garbled text and for a version this program does
// not know. Garbled includes more steps than its frames allow
// (kMostStepsPerFrame) and an end recorded as the host's that no host
// makes: a host closes the game or gives up on it; how the game itself
// ended is for the replay to reach.
std::optional<Replay> read_replay(std::string_view text, std::string* error = nullptr);

// The start time of day as a machine gives it, and back.
std::int64_t start_ns_of(double seconds_after_midnight);
double seconds_of(std::int64_t start_ns);

}  // namespace velota
