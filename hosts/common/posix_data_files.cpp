/*
 * Opens one data file at a time from a directory and reads it in order, answering failures as
 * codes with 0 for success. open drops the file held before, has find turn the name into a path,
 * checks that the path leads to a regular file, opens it and asks about locks last. read then goes
 * on from where the last read ended. Both work on file_, which stays empty after a failed open.
 */
#include "hosts/common/posix_data_files.h"

#include <cerrno>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "hosts/common/read_lock.h"
#include "lib/files/open_file.h"
#include "platform/failure.h"

namespace velota {

namespace fs = std::filesystem;

namespace {

// The failure of an open, or of a look at a directory entry, the system refused.
int open_failure(int error) {
  switch (error) {
    case ENOENT:
      return failure::file_not_found;
    case ENOTDIR:
      return failure::path_not_found;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ELOOP:
    case EROFS:
    case ETXTBSY:
    case ENXIO:
    case ENODEV:
      return failure::path_file_access_error;
    // The same answer that open gives for a locked file.
    case EAGAIN:
      return failure::permission_denied;
    case ENAMETOOLONG:
      return failure::bad_file_name;
    case EIO:
      return failure::device_io_error;
    case ENOMEM:
      return failure::out_of_memory;
    default:
      return failure::file_not_found;
  }
}

int read_failure(int error) {
  return error == EIO ? failure::device_io_error : failure::path_file_access_error;
}

// The failure of a look at the directory itself: missing means "Path not found".
int directory_failure(int error) {
  return error == ENOENT ? failure::path_not_found : open_failure(error);
}

// Either a path, or a failure other than 0; open looks at the failure first.
struct Found {
  fs::path path;
  int failure = 0;
};

// The directory entry for a name, matched without regard to case.
Found find(const fs::path& directory, std::string_view name) {
  std::error_code error;
  const fs::file_status directory_status = fs::status(directory, error);
  // Asked before error, since a missing directory may set both.
  if (directory_status.type() == fs::file_type::not_found) return {{}, failure::path_not_found};
  if (error) return {{}, directory_failure(error.value())};
  if (!fs::is_directory(directory_status)) return {{}, failure::path_not_found};

  fs::path exact = directory / fs::path(std::string(name));
  // A link is not followed here, so a dangling one counts as found; open then reports it missing.
  const fs::file_status exact_status = fs::symlink_status(exact, error);
  if (fs::exists(exact_status)) return {exact};
  if (error && exact_status.type() != fs::file_type::not_found) {
    return {{}, open_failure(error.value())};
  }

  std::vector<std::string> entries;
  // Listed only when the exact spelling is missing: with both A.DAT and a.dat present, the one
  // asked for wins. An error midway drops the partial list.
  fs::directory_iterator listing(directory, error);
  for (; !error && listing != fs::directory_iterator(); listing.increment(error)) {
    entries.push_back(listing->path().filename().string());
  }
  if (error) return {{}, directory_failure(error.value())};
  const std::optional<std::string> best = match_data_file(name, entries);
  if (!best) return {{}, failure::file_not_found};
  return {directory / *best};
}

}  // namespace

int PosixDataFiles::open(std::string_view name) {
  close();
  const Found found = find(directory_, name);
  if (found.failure != 0) return found.failure;
  std::error_code error;
  const fs::file_status status = fs::status(found.path, error);
  if (status.type() == fs::file_type::not_found)
    return open_failure(error ? error.value() : ENOENT);
  if (error) return open_failure(error.value());
  // Directories, devices and pipes are refused before an open could block.
  if (!fs::is_regular_file(status)) return failure::path_file_access_error;
  // Cleared so that an open failing without a reason ends in the default, file_not_found, not in
  // an old errno.
  errno = 0;
  file_.reset(open_file(found.path, "rbe"));
  if (!file_) return open_failure(errno);
  if (locked_against_reading(file_.get())) {
    close();
    return failure::permission_denied;
  }
  return 0;
}

DataFiles::Read PosixDataFiles::read(std::span<std::uint8_t> out) {
  if (!file_) return {0, failure::bad_file_name_or_number};
  Read result;
  result.bytes = std::fread(out.data(), 1, out.size(), file_.get());
  // A short count alone may just be the end of the file.
  if (result.bytes < out.size() && std::ferror(file_.get())) result.failure = read_failure(errno);
  return result;
}

}  // namespace velota
