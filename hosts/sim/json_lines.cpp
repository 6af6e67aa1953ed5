/*
 * Builds one JSON object as text in a single string that grows with each field. Every add overload
 * first calls name, which writes the comma, the quoted name and the colon, then appends its value.
 * finish returns a closed copy and leaves the builder's own text open.
 */
#include "hosts/sim/json_lines.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace velota::sim {

std::string json_number(float value) {
  if (!std::isfinite(value)) return "null";
  char buffer[32];
  // The shortest form of a 32-bit real fits easily in 32 characters. to_chars writes no
  // terminating zero, so the string's end comes from result.ptr.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // Where char is signed, the bytes of non-ASCII UTF-8 text are negative and would pass for
    // control characters below 0x20; as unsigned they are copied unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

void JsonLine::name(std::string_view name) {
  // The text starts as a lone "{", so a length of 1 means that no field precedes this one and no
  // comma is due.
  if (text_.size() > 1) text_ += ',';
  text_ += json_string(name);
  text_ += ':';
}

JsonLine& JsonLine::add_integer(std::string_view field, long long value) {
  name(field);
  text_ += std::to_string(value);
  return *this;
}

JsonLine& JsonLine::add(std::string_view field, float value) {
  name(field);
  text_ += json_number(value);
  return *this;
}

JsonLine& JsonLine::add(std::string_view field, std::string_view text) {
  name(field);
  text_ += json_string(text);
  return *this;
}

JsonLine& JsonLine::add(std::string_view field, std::span<const std::int16_t> values) {
  name(field);
  text_ += '[';
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text_ += ',';
    text_ += std::to_string(values[i]);
  }
  text_ += ']';
  return *this;
}

std::string JsonLine::finish() const { return text_ + "}\n"; }

}  // namespace velota::sim
