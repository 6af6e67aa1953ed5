#include "hosts/common/replay/replay_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

namespace velota {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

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
    File file(std::fopen(temporary.c_str(), "wbx"));
    if (!file && errno == EEXIST) continue;
    if (!file) {
      if (error) *error = "cannot write " + path.string() + ": " + std::strerror(errno);
      return std::nullopt;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
    const bool closed = std::fclose(file.release()) == 0;
    if (written && closed) return temporary;
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    if (error) *error = "cannot write " + path.string();
    return std::nullopt;
  }
  if (error) *error = "cannot write " + path.string() + ": no free temporary name beside it";
  return std::nullopt;
}

}  // namespace

std::optional<Replay> read_replay_file(const std::filesystem::path& path, std::string* error) {
  const std::string named = path.string() + ": ";
  const auto refuse = [&](const std::string& why) {
    if (error) *error = named + why;
    return std::nullopt;
  };
  std::error_code look;
  if (std::filesystem::is_directory(path, look)) return refuse("is a directory");
  errno = 0;
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) return refuse(std::string("cannot read it: ") + std::strerror(errno));
  std::string text;
  char block[1 << 14];
  for (;;) {
    const std::size_t got = std::fread(block, 1, sizeof block, file.get());
    text.append(block, got);
    // One byte past the limit is enough to refuse it.
    if (text.size() > kMostReplayBytes) break;
    if (got < sizeof block) break;
  }
  if (std::ferror(file.get()) != 0) return refuse("cannot read it");
  std::string why;
  std::optional<Replay> replay = read_replay(text, &why);
  if (!replay) return refuse(why);
  return replay;
}

std::optional<std::string> write_replay_file(const std::filesystem::path& path,
                                             const Replay& replay) {
  std::string problem;
  const std::optional<std::filesystem::path> temporary = write_beside(path, replay, &problem);
  if (!temporary) return problem;
  std::error_code error;
  std::filesystem::rename(*temporary, path, error);
  if (!error) return std::nullopt;
  std::error_code ignored;
  std::filesystem::remove(*temporary, ignored);
  return "cannot write " + path.string() + ": " + error.message();
}

std::optional<std::string> add_replay_file(const std::filesystem::path& dir,
                                           const std::string& base, const Replay& replay) {
  const std::filesystem::path first = dir / (base + ".vrec");
  std::string problem;
  const std::optional<std::filesystem::path> temporary = write_beside(first, replay, &problem);
  if (!temporary) return problem;
  std::error_code error;
  for (int n = 1; n <= kMostNames; ++n) {
    const std::filesystem::path name =
        n == 1 ? first : dir / (base + '-' + std::to_string(n) + ".vrec");
    // A link is made only under a free name: a file of the same name is
    // never replaced, whoever made it a moment before.
    std::filesystem::create_hard_link(*temporary, name, error);
    if (error != std::errc::file_exists) break;
  }
  std::error_code ignored;
  std::filesystem::remove(*temporary, ignored);
  if (error) return "cannot write " + first.string() + ": " + error.message();
  return std::nullopt;
}

}  // namespace velota
