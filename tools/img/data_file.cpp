#include "tools/img/data_file.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <string_view>

#include "assets/value_reader.h"

namespace velota::img {

std::string data_file_text(std::span<const std::int16_t> words) {
  std::string text;
  text.reserve(words.size() * 7);
  for (std::int16_t w : words) {
    text += std::to_string(w);
    text += "\r\n";
  }
  return text;
}

ValuesRead read_values(std::span<const std::uint8_t> bytes, int count) {
  ValuesRead read;
  ValueReader reader(bytes);
  read.values.reserve(static_cast<std::size_t>(std::max(count, 0)));
  for (int k = 0; k < count; ++k) {
    const ReadResult r = reader.read_integer();
    if (r.failure != 0) {
      read.failure = r.failure;
      break;
    }
    read.values.push_back(r.value);
  }
  return read;
}

std::optional<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

bool write_file_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool write_file_text(const std::filesystem::path& path, const std::string& text) {
  return write_file_bytes(
      path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::optional<int> game_buffer_words(const std::filesystem::path& path) {
  struct Buffer {
    std::string_view name;
    int words;
  };
  // molm2's buffer is larger, but its file is read for 601 words only.
  static constexpr Buffer kBuffers[] = {
      {"spri", 2601},    {"spri2", 2601},  {"mask", 2601},  {"taxi2", 2601},
      {"taxim2", 2601},  {"burn2", 2601},  {"burnm", 2601}, {"mol2", 601},
      {"molm2", 601},    {"road", 2601},   {"roa", 2601},   {"roa2", 2601},
      {"acropo", 32002}, {"egypt", 32002}, {"york", 32002}, {"tropic", 32002},
  };
  std::string name = path.filename().string();
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const Buffer& b : kBuffers) {
    if (b.name == name) return b.words;
  }
  return std::nullopt;
}

}  // namespace velota::img
