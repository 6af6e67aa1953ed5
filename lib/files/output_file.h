// Output files that never cost the user a file. Where the name holds a
// regular file, or nothing yet, the bytes go to a temporary file in the same
// directory, which takes the name only once everything is written: a failed
// write leaves an existing file byte for byte as it was, and no half-written
// one. Anything else under the name (a device, a FIFO, a terminal, standard
// output by any of its names) is written in place and never removed or
// replaced. A symbolic link is followed: the file it leads to is replaced,
// the link stays. The replacement keeps the replaced file's kind: its
// permissions on POSIX; its hidden or system mark on Windows, where a
// read-only file is not replaced ("the file there is read-only"). A program
// that calls remove_unfinished_files_at_end_signals() loses its temporary
// files, not only the name, when a signal (on Windows a console's end
// event) ends it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lib/files/unfinished_files.h"

namespace velota {

class OutputFile {
 public:
  // Opens for writing; ok() says whether that worked.
  explicit OutputFile(std::filesystem::path path);
  // Without a commit() the temporary file goes; the name is never touched.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // False, with error() set, on the first failure; later calls do nothing.
  bool write(std::span<const std::uint8_t> bytes);
  bool write(std::string_view text);
  // Whether the bytes may be written out of order: only into the temporary
  // file, never into a device, a FIFO or a file the shell opened.
  bool seekable() const { return ok() && !temporary_.empty() && !committed_; }
  // Where the next write goes, in bytes from the start; false (error() set)
  // when that fails or the file is not seekable().
  bool seek(std::int64_t offset);
  // Everything is written: the file takes its name. False on failure.
  bool commit();

  bool ok() const { return error_.empty(); }
  // "cannot write PATH: reason", naming the path as given.
  const std::string& error() const { return error_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  void fail(int error_number);
  void fail(std::string_view reason);
  void discard_temporary();

  std::filesystem::path path_;                // as given
  std::filesystem::path destination_;         // the regular file the temporary one replaces
  std::filesystem::path temporary_;           // empty when writing in place
  std::optional<UnfinishedFile> unfinished_;  // the temporary file, for an end signal
  int fd_ = -1;
  bool committed_ = false;
  std::string error_;
};

// The whole file at once through an OutputFile; false with `error` set.
bool write_whole_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                      std::string* error = nullptr);
bool write_whole_file(const std::filesystem::path& path, std::string_view text,
                      std::string* error = nullptr);

}  // namespace velota
