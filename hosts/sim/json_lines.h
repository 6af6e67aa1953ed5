// One JSON object per line, built field by field in the order given. Reals
// are written as the shortest decimal that reads back to the same 32-bit
// value, so a log can be compared bit for bit with the game's state.
#pragma once

#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace velota::sim {

// The shortest decimal of a 32-bit real that reads back to it (0.05f -> "0.05");
// "null" for a value JSON cannot hold (infinity, NaN).
std::string json_number(float value);
// The text as a JSON string, quotes included.
std::string json_string(std::string_view text);

class JsonLine {
 public:
  template <std::integral T>
  JsonLine& add(std::string_view name, T value) {
    return add_integer(name, static_cast<long long>(value));
  }
  JsonLine& add(std::string_view name, float value);
  JsonLine& add(std::string_view name, std::string_view text);
  JsonLine& add(std::string_view name, std::span<const std::int16_t> values);
  // The object and a line end.
  std::string finish() const;

 private:
  JsonLine& add_integer(std::string_view name, long long value);
  void name(std::string_view name);
  std::string text_ = "{";
};

}  // namespace velota::sim
