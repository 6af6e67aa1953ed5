/*
 * Opens a replay for reading and checks the open descriptor rather than the path, so the file that
 * was checked is the one read. The stream takes the descriptor over once fdopen succeeds. Until
 * then, a refusal after the open has to close it here.
 */
#include "hosts/common/replay/replay_file_reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velota {

std::optional<ReplayFileReading> open_replay_input(const std::filesystem::path& path,
                                                   ReplaySource source, std::string* error) {
  const auto refuse = [&](const std::string& why) -> std::optional<ReplayFileReading> {
    if (error) *error = why;
    return std::nullopt;
  };
  // O_NONBLOCK keeps the open of a FIFO without a writer from waiting. O_NOFOLLOW makes a path
  // that ends in a link fail with ELOOP.
  const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY |
                    (source == ReplaySource::kept ? O_NOFOLLOW : 0);
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) {
    return refuse(errno == ELOOP && source == ReplaySource::kept
                      ? std::string("is a link")
                      : "cannot read it: " + std::string(std::strerror(errno)));
  }
  struct stat status {};
  const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  if (!regular && (source == ReplaySource::kept || S_ISDIR(status.st_mode))) {
    ::close(fd);
    return refuse(S_ISDIR(status.st_mode) ? "is a directory" : "is not a regular file");
  }
  // A pipe named by the user is read as it comes, as any input is.
  if (!regular) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  ReplayFileReading input;
  input.file.reset(::fdopen(fd, "rb"));
  if (!input.file) {
    // Saved first, since close may overwrite errno.
    const int why = errno;
    ::close(fd);
    return refuse("cannot read it: " + std::string(std::strerror(why)));
  }
  if (regular) input.size = static_cast<std::uintmax_t>(status.st_size);
  return input;
}

}  // namespace velota
