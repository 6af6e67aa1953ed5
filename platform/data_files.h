// The game's data files, a service of the host like its clock: names are
// looked up in one data directory without regard to letter case, and one
// file at a time is opened, read from its start and closed again. A host
// answers with the numbers of the failure table; the service above it
// (assets/input_file.h) checks the names first and raises what comes back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velota {

class DataFiles {
 public:
  virtual ~DataFiles() = default;

  // Opens the file of a well-formed name (one entry of the directory: not
  // empty, no '/', '\\', 0x00 or "..", not "."), closing any file still
  // open. Returns 0, or the failure: "Path not found" (76) when the
  // directory is not there; "File not found" (53); "Path/File access error"
  // (75) when the host refuses (no permission, a directory, not a regular
  // file); "Permission denied" (70) when another program holds a write lock
  // on the file; "Bad file name" (64) for a name the host cannot take;
  // "Device I/O error" (57); "Out of memory" (7).
  virtual int open(std::string_view name) = 0;

  struct Read {
    std::size_t bytes = 0;  // fewer than asked only at the end of the file or a failure
    int failure = 0;        // 0, or 75 (refused) or 57 (the disk cannot be read)
  };
  // Reads the next bytes of the open file into `out`.
  virtual Read read(std::span<std::uint8_t> out) = 0;

  // Closes the open file; nothing when none is open.
  virtual void close() = 0;
};

// Whether two names differ at most in the letter case of A to Z.
bool same_ignoring_case(std::string_view a, std::string_view b);

// The entry a name finds among a directory's entries: the one of exactly
// the name; otherwise, of those that differ from it only in letter case, the
// one whose name sorts first byte by byte (a fixed choice, whatever order
// the directory lists them in); none when there is none.
std::optional<std::string> match_data_file(std::string_view name,
                                           std::span<const std::string> entries);

// A host without data files: every open finds nothing.
class NoDataFiles : public DataFiles {
 public:
  int open(std::string_view name) override;
  Read read(std::span<std::uint8_t> out) override;
  void close() override {}
};

}  // namespace velota
