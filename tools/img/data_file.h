// Data files as the game reads them: decimal words, one a line, CR LF after
// each, read back through the game's own value reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velota::img {

std::string data_file_text(std::span<const std::int16_t> words);

struct ValuesRead {
  std::vector<std::int16_t> values;  // those read before any failure
  int failure = 0;                   // the reader's failure number, 0 if all were read
};
// Reads `count` values exactly as read_integer does.
ValuesRead read_values(std::span<const std::uint8_t> bytes, int count);

// The most of a data file the game holds; a larger one fails there with
// "Out of memory", whatever part of it the game would read.
inline constexpr std::size_t kMostDataFileBytes = 64u << 20;
// Of a memory image, the game reads its header and at most 65535 bytes.
inline constexpr std::size_t kMostMemoryImageBytes = 7 + 65535;

// Reading stops after `most_bytes`: with `whole`, a longer file fails
// ("larger than ..."), without it the bytes behind are left unread. Writing
// goes through OutputFile: a failed write leaves what was under the name as
// it was. nullopt / false when the file cannot be read or written, with
// `error` naming the path and the reason (running out of memory included).
enum class Reading { whole, start };
std::optional<std::vector<std::uint8_t>> read_file_bytes(
    const std::filesystem::path& path, std::size_t most_bytes = kMostDataFileBytes,
    Reading reading = Reading::whole, std::string* error = nullptr);
bool write_file_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                      std::string* error = nullptr);
bool write_file_text(const std::filesystem::path& path, const std::string& text,
                     std::string* error = nullptr);

// Words of the buffer a game file is loaded into ("spri": 2601), matched
// without regard to case; nullopt for a name the game does not load.
std::optional<int> game_buffer_words(const std::filesystem::path& path);

}  // namespace velota::img
