#include "assets/input_file.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "assets/memory_image.h"
#include "platform/display.h"
#include "platform/failure.h"

namespace velota {

namespace fs = std::filesystem;

namespace {

constexpr std::uint16_t kMemory13Segment = 0xA000;
constexpr std::size_t kReadChunk = 64 * 1024;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using HostFile = std::unique_ptr<std::FILE, FileCloser>;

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

bool well_formed(std::string_view name) {
  constexpr std::string_view kSeparators("/\\\0", 3);
  return name != "." && name.find("..") == std::string_view::npos &&
         name.find_first_of(kSeparators) == std::string_view::npos;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

void check_name(Failures& failures, std::string_view name) {
  if (name.empty()) failures.raise(failure::bad_file_name_or_number);
  if (!well_formed(name)) failures.raise(failure::bad_file_name);
}

// Whether another open file (this program's or another's) holds a write lock
// on some part of the file, which keeps readers out.
bool locked_against_reading(std::FILE* file) {
  const int fd = fileno(file);
  struct flock probe {};
  probe.l_type = F_RDLCK;
  probe.l_whence = SEEK_SET;
#ifdef F_OFD_GETLK
  if (fcntl(fd, F_OFD_GETLK, &probe) == 0) return probe.l_type != F_UNLCK;
  probe = {};
  probe.l_type = F_RDLCK;
  probe.l_whence = SEEK_SET;
#endif
  if (fcntl(fd, F_GETLK, &probe) == 0) return probe.l_type != F_UNLCK;
  return false;
}

HostFile open_entry(Failures& failures, const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (status.type() == fs::file_type::not_found)
    failures.raise(open_failure(error ? error.value() : ENOENT));
  if (error) failures.raise(open_failure(error.value()));
  // Directories, devices and pipes are refused before an open could block.
  if (!fs::is_regular_file(status)) failures.raise(failure::path_file_access_error);
  errno = 0;
  HostFile file(std::fopen(path.c_str(), "rbe"));
  if (!file) failures.raise(open_failure(errno));
  if (locked_against_reading(file.get())) failures.raise(failure::permission_denied);
  return file;
}

// Reads the rest of the file into `out`, reusing its room.
void read_whole(Failures& failures, std::FILE* file, std::vector<std::uint8_t>& out) {
  out.clear();
  for (;;) {
    const std::size_t old_size = out.size();
    out.resize(old_size + kReadChunk);
    const std::size_t got = std::fread(out.data() + old_size, 1, kReadChunk, file);
    out.resize(old_size + got);
    if (out.size() > InputFiles::kMaxFileBytes) failures.raise(failure::out_of_memory);
    if (got < kReadChunk) {
      if (std::ferror(file)) failures.raise(read_failure(errno));
      return;
    }
  }
}

}  // namespace

InputFiles::InputFiles(Failures& failures, fs::path directory)
    : failures_(failures), directory_(std::move(directory)) {}

fs::path InputFiles::find(std::string_view name) {
  std::error_code error;
  const fs::file_status directory_status = fs::status(directory_, error);
  if (directory_status.type() == fs::file_type::not_found) failures_.raise(failure::path_not_found);
  if (error) failures_.raise(directory_failure(error.value()));
  if (!fs::is_directory(directory_status)) failures_.raise(failure::path_not_found);

  fs::path exact = directory_ / fs::path(std::string(name));
  const fs::file_status exact_status = fs::symlink_status(exact, error);
  if (fs::exists(exact_status)) return exact;
  if (error && exact_status.type() != fs::file_type::not_found)
    failures_.raise(open_failure(error.value()));

  // Among the case variants a fixed choice, whatever order the directory lists them in.
  std::optional<std::string> best;
  fs::directory_iterator entries(directory_, error);
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    std::string entry = entries->path().filename().string();
    if (same_ignoring_case(entry, name) && (!best || entry < *best)) best = std::move(entry);
  }
  if (error) failures_.raise(directory_failure(error.value()));
  if (!best) failures_.raise(failure::file_not_found);
  return directory_ / *best;
}

void InputFiles::open_input_file(std::string_view name) {
  if (reader_) failures_.raise(failure::file_already_open);
  in_hand_ = name;
  check_name(failures_, name);
  HostFile file = open_entry(failures_, find(name));
  read_whole(failures_, file.get(), contents_);
  file.reset();
  reader_.emplace(contents_);
}

std::int16_t InputFiles::read_integer() {
  if (!reader_) failures_.raise(failure::bad_file_name_or_number);
  const ReadResult result = reader_->read_integer();
  if (result.failure != 0) failures_.raise(result.failure);
  return result.value;
}

void InputFiles::close_input_file() {
  in_hand_.clear();
  reader_.reset();
  contents_.clear();
}

void InputFiles::load_memory_image(std::string_view name, std::uint16_t segment,
                                   std::uint16_t offset, Display& display) {
  if (segment != kMemory13Segment) failures_.raise(failure::illegal_function_call);
  const std::string open_before = in_hand_;
  in_hand_ = name;
  check_name(failures_, name);
  HostFile file = open_entry(failures_, find(name));

  // Only the header and the L bytes it announces are read.
  std::vector<std::uint8_t> image(kMemoryImageHeaderBytes);
  std::size_t got = std::fread(image.data(), 1, image.size(), file.get());
  if (got == kMemoryImageHeaderBytes) {
    image.resize(kMemoryImageHeaderBytes + memory_image_body_length(image));
    got += std::fread(image.data() + got, 1, image.size() - got, file.get());
  }
  const int read_error = std::ferror(file.get()) ? read_failure(errno) : 0;
  image.resize(got);
  file.reset();

  const MemoryImageCopy copy = copy_memory_image(image, display.memory13(), offset);
  if (copy.body_bytes_copied > 0) display.memory_written();
  if (read_error != 0) failures_.raise(read_error);
  if (!copy.complete) failures_.raise(failure::bad_file_mode);
  in_hand_ = open_before;
}

}  // namespace velota
