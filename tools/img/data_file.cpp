/*
 * Converts 16-bit words to decimal text and back, and moves whole files between disk and memory.
 * Text goes out through write_file_text, which hands its bytes to write_file_bytes; on the way in,
 * the bytes from read_file_bytes are what read_values parses. File trouble comes back as an empty
 * result and a message, while a bad value comes back as a failure number beside the values read so
 * far.
 */
#include "tools/img/data_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <new>
#include <string_view>

#include "assets/value_reader.h"
#include "lib/files/open_file.h"
#include "lib/files/output_file.h"

namespace velota::img {

std::string data_file_text(std::span<const std::int16_t> words) {
  std::string text;
  // An estimate, not a limit: "0" with its CR LF takes 3 characters and "-32768" takes 8, and the
  // string grows if it must.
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
  // A negative count cast to size_t would ask for a huge reserve; held at 0, it gives an empty
  // result with failure 0, as the loop does not run either.
  read.values.reserve(static_cast<std::size_t>(std::max(count, 0)));
  for (int k = 0; k < count; ++k) {
    const ReadResult r = reader.read_integer();
    if (r.failure != 0) {
      // The values before the bad one stay: if the third of five fails, the caller gets two values
      // and the failure number.
      read.failure = r.failure;
      break;
    }
    read.values.push_back(r.value);
  }
  return read;
}

std::optional<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& path,
                                                         std::size_t most_bytes, Reading reading,
                                                         std::string* error) {
  const auto fail = [&](const std::string& why) -> std::optional<std::vector<std::uint8_t>> {
    if (error) *error = "cannot read " + path.string() + ": " + why;
    return std::nullopt;
  };
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (ec) return fail(ec.message());
  // A device or a FIFO could block or never end.
  if (!std::filesystem::is_regular_file(status)) return fail("not a regular file");
  const auto too_large = [&] {
    return fail("larger than " + std::to_string(most_bytes >> 20) +
                " MiB, more than the game holds of a file");
  };
  std::error_code size_error;
  const std::uintmax_t size = std::filesystem::file_size(path, size_error);
  // Refuses a large file before any of it is read. An unknown size is no failure here, because the
  // loop below counts the bytes itself.
  if (reading == Reading::whole && !size_error && size > most_bytes) return too_large();
  // Cleared so that the message below cannot report an error left by an earlier call.
  errno = 0;
  const FilePtr file(open_file(path, "rbe"));
  if (!file) return fail(std::strerror(errno));
  try {
    // One byte more than allowed tells a file that grew since.
    std::vector<std::uint8_t> bytes;
    // With `start`, the loop ends at most_bytes exactly, so the size test after it cannot fail.
    const std::size_t wanted = reading == Reading::whole ? most_bytes + 1 : most_bytes;
    constexpr std::size_t kChunk = 1 << 16;
    while (bytes.size() < wanted) {
      const std::size_t have = bytes.size();
      // Grows by at most 64 KiB, then shrinks to what arrived, so memory follows the file and not
      // the limit. A file of 70000 bytes comes as 65536, then 4464, then 0, which ends the loop.
      bytes.resize(have + std::min(kChunk, wanted - have));
      const std::size_t got = std::fread(bytes.data() + have, 1, bytes.size() - have, file.get());
      bytes.resize(have + got);
      // Tested before the end of the file, as a failed read can also return 0 bytes and would pass
      // for a complete file.
      if (std::ferror(file.get())) return fail(std::strerror(errno));
      if (got == 0) break;
    }
    if (bytes.size() > most_bytes) return too_large();
    return bytes;
  } catch (const std::bad_alloc&) {
    return fail("out of memory");
  }
}

bool write_file_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                      std::string* error) {
  return write_whole_file(path, bytes, error);
}

bool write_file_text(const std::filesystem::path& path, const std::string& text,
                     std::string* error) {
  return write_file_bytes(
      path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), error);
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
  // Only the last part of the path counts, extension included: "art/YORK" matches "york",
  // "spri.txt" matches nothing. Names in the table must be lower case, since only the given name
  // is lowered.
  std::string name = path.filename().string();
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const Buffer& b : kBuffers) {
    if (b.name == name) return b.words;
  }
  return std::nullopt;
}

}  // namespace velota::img
