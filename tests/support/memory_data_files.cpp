/*
 * Serves named byte vectors from a map, one open file at a time. open_ pairs a pointer to the
 * map's entry with the read position, and read moves that position on until the bytes, or the
 * point set by fail_read, run out.
 */
#include "tests/support/memory_data_files.h"

#include <algorithm>

#include "platform/failure.h"

namespace velota {

void MemoryDataFiles::add(std::string name, std::string_view bytes) {
  close();  // the open file may be the one replaced
  files_[std::move(name)].bytes.assign(bytes.begin(), bytes.end());
}

void MemoryDataFiles::fail_open(const std::string& name, int failure) {
  // Makes an empty entry if the name is new, so a failing file needs no add first; a later add
  // keeps the failure.
  files_[name].open_failure = failure;
}

void MemoryDataFiles::fail_read(const std::string& name, int failure, std::size_t after) {
  File& file = files_[name];
  file.read_failure = failure;
  file.fail_after = after;
}

int MemoryDataFiles::open(std::string_view name) {
  close();
  std::vector<std::string> names;
  names.reserve(files_.size());
  for (const auto& [entry, file] : files_) names.push_back(entry);
  const std::optional<std::string> found = match_data_file(name, names);
  if (!found) return failure::file_not_found;
  const File& file = files_.at(*found);
  if (file.open_failure != 0) return file.open_failure;
  open_ = Open{&file, 0};
  return 0;
}

DataFiles::Read MemoryDataFiles::read(std::span<std::uint8_t> out) {
  if (!open_) return {0, failure::bad_file_name_or_number};
  const File& file = *open_->file;
  std::size_t end = file.bytes.size();
  // With 10 bytes and a failure after 4, a read of 6 gets 4 bytes and the failure, while a read of
  // 4 succeeds and the next one fails.
  if (file.read_failure != 0) end = std::min(end, file.fail_after);
  // Keeps end - from from wrapping if the limit was lowered behind the position.
  const std::size_t from = std::min(open_->at, end);
  const std::size_t count = std::min(out.size(), end - from);
  std::copy_n(file.bytes.begin() + static_cast<std::ptrdiff_t>(from), count, out.begin());
  open_->at = from + count;
  Read result{count, 0};
  if (count < out.size() && file.read_failure != 0) result.failure = file.read_failure;
  return result;
}

}  // namespace velota
