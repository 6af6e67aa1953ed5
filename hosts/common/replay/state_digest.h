// Short digests of the game's state for a replay's checkpoints: one
// character for the whole state after a frame, and one per field, so that a
// replay that goes its own way can say where and in what.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "game/game_state.h"
#include "platform/data_files.h"

namespace velota {

// The fields, named as velota-sim's state log names them.
inline constexpr std::array<std::string_view, 20> kStateFieldNames{
    "player_x",        "jump_height", "jump_phase", "jump_active",     "taxi_x",
    "taxi_active",     "player_zone", "zone_x",     "hazard_cooldown", "lives",
    "energy",          "base_delay",  "score",      "speed_up",        "scene_speed_up",
    "next_frame_time", "shot_x",      "shot_y",     "tile_state",      "random_state"};

// The fields the digests are taken of: a small copy of the state, without
// its pictures.
struct StateFields {
  std::array<std::int16_t, 11> integers{};  // player_x to energy
  std::array<float, 5> reals{};             // base_delay to next_frame_time
  std::array<std::int16_t, 4> shot_x{}, shot_y{};
  std::array<std::int16_t, 9> tile_state{};
  std::uint32_t random_state = 0;
};
StateFields state_fields(const GameState& state, std::uint32_t random_state);

// A character of the URL-safe base-64 alphabet for the whole state.
char state_check(const StateFields& fields);
// One such character per field, in the order of kStateFieldNames.
std::string field_digests(const StateFields& fields);
// The names of the fields whose digests differ.
std::string differing_fields(std::string_view expected, std::string_view got);

// The level the status line shows for this speed-up (1 to 5).
int level_of(float speed_up);

// FNV-1a, 64 bits, over the 18 data files: name, length and contents of
// each, in a fixed order; a file that cannot be read counts as its name
// alone. 16 hexadecimal digits.
std::string data_fingerprint(DataFiles& files);

}  // namespace velota
