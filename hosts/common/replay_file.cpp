/*
 * Moves a replay between disk and memory, leaving the format to read_replay() and write_replay().
 * Reading reports trouble by throwing ReplayError with the path in front; writing returns a
 * message instead, or nullopt on success. A write goes to a neighbouring .part file and takes the
 * final name only once complete, so a failure midway leaves an earlier replay at that path as it
 * was.
 */
#include "hosts/common/replay_file.h"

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

}  // namespace

Replay read_replay_file(const std::filesystem::path& path) {
  const std::string named = path.string() + ": ";
  std::error_code error;
  // On POSIX systems fopen() can open a directory for reading and only the read fails, so this is
  // asked first.
  if (std::filesystem::is_directory(path, error)) throw ReplayError(named + "is a directory");
  errno = 0;
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) throw ReplayError(named + "cannot read it: " + std::strerror(errno));
  std::string text;
  char block[1 << 14];
  for (;;) {
    const std::size_t got = std::fread(block, 1, sizeof block, file.get());
    text.append(block, got);
    // One byte past the limit is enough to refuse it.
    if (text.size() > kMostReplayBytes) break;
    if (got < sizeof block) break;
  }
  if (std::ferror(file.get()) != 0) throw ReplayError(named + "cannot read it");
  try {
    return read_replay(text);
  } catch (const ReplayError& refused) {
    throw ReplayError(named + refused.what());
  }
}

std::optional<std::string> write_replay_file(const std::filesystem::path& path,
                                             const Replay& replay) {
  const std::string text = write_replay(replay);
  std::filesystem::path temporary = path;
  temporary += ".part";
  errno = 0;
  File file(std::fopen(temporary.c_str(), "wb"));
  if (!file) return "cannot write " + path.string() + ": " + std::strerror(errno);
  const bool written = std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
  // Closing flushes what is still buffered, so a full disk may show only here. release() gives up
  // ownership, or the file would be closed twice.
  const bool closed = std::fclose(file.release()) == 0;
  std::error_code error;
  if (!written || !closed) {
    std::filesystem::remove(temporary, error);
    return "cannot write " + path.string();
  }
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    return "cannot write " + path.string() + ": " + error.message();
  }
  return std::nullopt;
}

}  // namespace velota
