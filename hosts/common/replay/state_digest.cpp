/*
 * Hashes selected game state into base-64 characters with a 32-bit FNV-1a, and the data files into
 * 16 hexadecimal digits with the 64-bit one. state_fields() copies the values out of GameState;
 * state_check() then runs them through a single hash, while field_digests() starts a new hash for
 * each. Both walk the fields through each_field(), so they agree on the order, and
 * differing_fields() turns two per-field strings back into names by position.
 */
#include "hosts/common/replay/state_digest.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "game/tuning.h"

namespace velota {

namespace {

constexpr std::string_view kDigestAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

constexpr std::array<std::string_view, 18> kDataFileNames{
    "spri", "spri2", "mask", "taxi2",  "taxim2", "burn2", "burnm",  "mol2",      "molm2",
    "road", "roa",   "roa2", "acropo", "egypt",  "YORK",  "tropic", "outro.bas", "pal"};

class Fnv32 {
 public:
  void add(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i) hash_ = (hash_ ^ bytes[i]) * 16777619u;
  }
  template <typename T>
  void add_value(T value) {
    std::uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    add(bytes, sizeof bytes);
  }
  // Six bits from all 32.
  char digest() const {
    // Multiplying carries a change only towards higher bits, so the low six alone would miss
    // differences in the high bits of the input; the shifts fold the upper groups of six down to
    // them.
    const std::uint32_t h =
        hash_ ^ (hash_ >> 6) ^ (hash_ >> 12) ^ (hash_ >> 18) ^ (hash_ >> 24) ^ (hash_ >> 30);
    return kDigestAlphabet[h & 63];
  }

 private:
  std::uint32_t hash_ = 2166136261u;
};

// The order must stay that of kStateFieldNames: 11 integers, 5 reals, two shot arrays, tile_state
// and random_state make its 20 names. An array passed in one visit gives one character for all its
// elements.
template <typename Visit>
void each_field(const StateFields& f, Visit&& visit) {
  for (const std::int16_t value : f.integers) visit([&](Fnv32& h) { h.add_value(value); });
  // Floats are hashed by their bytes, so 0.0 and -0.0 differ here though they compare equal.
  for (const float value : f.reals) visit([&](Fnv32& h) { h.add_value(value); });
  visit([&](Fnv32& h) { h.add(f.shot_x.data(), sizeof f.shot_x); });
  visit([&](Fnv32& h) { h.add(f.shot_y.data(), sizeof f.shot_y); });
  visit([&](Fnv32& h) { h.add(f.tile_state.data(), sizeof f.tile_state); });
  visit([&](Fnv32& h) { h.add_value(f.random_state); });
}

}  // namespace

StateFields state_fields(const GameState& s, std::uint32_t random_state) {
  StateFields f;
  f.integers = {s.player_x,        s.jump_height, s.jump_phase,  s.jump_active,
                s.taxi_x,          s.taxi_active, s.player_zone, s.zone_x,
                s.hazard_cooldown, s.lives,       s.energy};
  f.reals = {s.base_delay, s.score, s.speed_up, s.scene_speed_up, s.next_frame_time};
  f.shot_x = s.shot_x;
  f.shot_y = s.shot_y;
  f.tile_state = s.tile_state;
  f.random_state = random_state;
  return f;
}

char state_check(const StateFields& fields) {
  Fnv32 hash;
  each_field(fields, [&](auto&& add) { add(hash); });
  return hash.digest();
}

std::string field_digests(const StateFields& fields) {
  std::string out;
  each_field(fields, [&](auto&& add) {
    Fnv32 hash;
    add(hash);
    out += hash.digest();
  });
  return out;
}

std::string differing_fields(std::string_view expected, std::string_view got) {
  std::string out;
  for (std::size_t i = 0; i < kStateFieldNames.size(); ++i) {
    // A position past the end of either string counts as different, so two empty strings name
    // every field.
    const bool same = i < expected.size() && i < got.size() && expected[i] == got[i];
    if (same) continue;
    if (!out.empty()) out += ", ";
    out += kStateFieldNames[i];
  }
  return out;
}

int level_of(float speed_up) {
  using namespace tuning;
  // The comparison is exact: a value that lies between two of the constants falls through to level
  // 1.
  if (speed_up == kSpeedUpLevel5) return 5;
  if (speed_up == kSpeedUpLevel4) return 4;
  if (speed_up == kSpeedUpLevel3) return 3;
  if (speed_up == kSpeedUpLevel2) return 2;
  return 1;
}

std::string data_fingerprint(DataFiles& files) {
  std::uint64_t hash = 14695981039346656037ull;
  auto add = [&hash](const std::uint8_t* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  };
  std::vector<std::uint8_t> block(1 << 16);
  for (const std::string_view name : kDataFileNames) {
    add(reinterpret_cast<const std::uint8_t*>(name.data()), name.size());
    const std::uint8_t zero = 0;
    // The zero byte marks where the name ends, so its letters cannot run into the contents.
    add(&zero, 1);
    if (files.open(name) != 0) continue;
    std::uint64_t length = 0;
    for (;;) {
      const DataFiles::Read read = files.read(block);
      add(block.data(), read.bytes);
      length += read.bytes;
      // A short read marks the end. A file of exactly 65536 bytes fills the block, so it takes a
      // second read to find that nothing is left.
      if (read.bytes < block.size() || read.failure != 0) break;
    }
    files.close();
    std::uint8_t size_bytes[8];
    // Shifting puts the low byte first on every machine, whatever its own byte order.
    for (int i = 0; i < 8; ++i) size_bytes[i] = static_cast<std::uint8_t>(length >> (8 * i));
    add(size_bytes, sizeof size_bytes);
  }
  char text[20];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

}  // namespace velota
