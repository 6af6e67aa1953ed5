#include "hosts/common/replay/replay_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include "hosts/common/replay/replay_file_reading.h"
#include "lib/files/open_file.h"

namespace velota {

namespace {

using File = FilePtr;

// How many names a file is tried under before giving up.
constexpr int kMostNames = 10000;

// The replay in a new file beside `path` under a name no other writer has
// taken (created exclusively), wholly written; its name.
std::optional<std::filesystem::path> write_beside(const std::filesystem::path& path,
                                                  const Replay& replay, std::string* error) {
  const std::string text = write_replay(replay);
  for (int n = 0; n < kMostNames; ++n) {
    // Appended apart: GCC 12 at -O3 warns falsely on "." + std::string.
    std::string suffix(1, '.');
    suffix += std::to_string(n);
    suffix += ".part";
    std::filesystem::path temporary = path;
    temporary += suffix;
    errno = 0;
    File file(open_file(temporary, "wbx"));
    if (!file && errno == EEXIST) continue;
    if (!file) {
      if (error) *error = "cannot write " + path.string() + ": " + std::strerror(errno);
      return std::nullopt;
    }
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
    int why = written ? 0 : errno;
    const bool closed = std::fclose(file.release()) == 0;
    if (why == 0 && !closed) why = errno;
    if (written && closed) return temporary;
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    if (error)
      *error = "cannot write " + path.string() + ": " + std::strerror(why != 0 ? why : EIO);
    return std::nullopt;
  }
  if (error) *error = "cannot write " + path.string() + ": no free temporary name beside it";
  return std::nullopt;
}

}  // namespace

std::optional<Replay> read_replay_file(const std::filesystem::path& path, std::string* error,
                                       ReplaySource source) {
  const std::string named = path.string() + ": ";
  const auto refuse = [&](const std::string& why) {
    if (error) *error = named + why;
    return std::nullopt;
  };
  std::string problem;
  const std::optional<ReplayFileReading> input = open_replay_input(path, source, &problem);
  if (!input) return refuse(problem);
  std::string text;
  // A regular file's size is known before a byte is read.
  if (input->size && *input->size > kMostReplayBytes) {
    return refuse("the replay is too large: " + std::to_string(*input->size) + " bytes, at most " +
                  std::to_string(kMostReplayBytes));
  }
  char block[1 << 14];
  int read_error = 0;
  for (;;) {
    errno = 0;
    const std::size_t got = std::fread(block, 1, sizeof block, input->file.get());
    text.append(block, got);
    if (got < sizeof block && std::ferror(input->file.get())) read_error = errno != 0 ? errno : EIO;
    // One byte past the limit is enough to refuse it.
    if (got < sizeof block || text.size() > kMostReplayBytes) break;
  }
  if (read_error != 0) return refuse(std::string("cannot read it: ") + std::strerror(read_error));
  std::string why;
  std::optional<Replay> replay = read_replay(text, &why);
  if (!replay) return refuse(why);
  return replay;
}

bool is_kept_replay_file(const std::filesystem::path& path) {
  const std::optional<ReplayFileReading> input = open_replay_input(path, ReplaySource::kept);
  if (!input) return false;
  const std::string magic = std::string(kReplayMagic) + ' ';
  std::string first(magic.size(), '\0');
  const std::size_t got = std::fread(first.data(), 1, first.size(), input->file.get());
  return got == magic.size() && first == magic;
}

std::optional<std::filesystem::path> add_replay_file(const std::filesystem::path& dir,
                                                     const std::string& base, const Replay& replay,
                                                     std::string* error) {
  const std::filesystem::path first = dir / (base + ".vrec");
  std::string problem;
  const std::optional<std::filesystem::path> temporary = write_beside(first, replay, &problem);
  if (!temporary) {
    if (error) *error = problem;
    return std::nullopt;
  }
  std::error_code link_error;
  std::filesystem::path name;
  for (int n = 1; n <= kMostNames; ++n) {
    name = n == 1 ? first : dir / (base + '-' + std::to_string(n) + ".vrec");
    // A link is made only under a free name: a file of the same name is
    // never replaced, whoever made it a moment before.
    std::filesystem::create_hard_link(*temporary, name, link_error);
    if (link_error != std::errc::file_exists) break;
  }
  std::error_code ignored;
  std::filesystem::remove(*temporary, ignored);
  if (link_error) {
    if (error) *error = "cannot write " + first.string() + ": " + link_error.message();
    return std::nullopt;
  }
  return name;
}

}  // namespace velota
