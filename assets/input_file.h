// The data files of the game: one open at a time, read value by value with
// read_integer. The files themselves are the machine's (platform/
// data_files.h): names matched without regard to letter case in its data
// directory; nothing outside it is ever opened.
//
// A name is one entry of the directory: a name holding '/', '\\', a 0x00
// byte or "..", and the name ".", fail with "Bad file name" (64); an empty
// one with "Bad file name or number" (52). An entry of exactly the name wins;
// otherwise, of the entries that differ from it only in letter case, the one
// whose name sorts first byte by byte.
//
// Opening reads the whole file at once (the game's files hold at most a few
// hundred kilobytes) and closes it at the host again; the values are then
// read from memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/value_reader.h"

namespace velota {

class DataFiles;
class Failures;
class Display;

class InputFiles {
 public:
  // A file larger than this cannot be held: "Out of memory".
  static constexpr std::size_t kMaxFileBytes = 64u << 20;

  InputFiles(Failures& failures, DataFiles& files);
  InputFiles(const InputFiles&) = delete;
  InputFiles& operator=(const InputFiles&) = delete;

  // Failures: "File already open" (55) while a file is open; the name
  // checks above; then those of DataFiles::open: "Path not found" (76)
  // when the directory is not there; "File not found" (53); "Path/File
  // access error" (75) when the system refuses (no permission, a directory,
  // not a regular file); "Permission denied" (70) when another program
  // holds a write lock on the file; "Device I/O error" (57) when the disk
  // cannot be read.
  void open_input_file(std::string_view name);
  // The next value; "Bad file name or number" (52) when no file is open,
  // "Input past end of file" (62) and "Overflow" (6) from the reader.
  std::int16_t read_integer();
  // Closing when no file is open does nothing.
  void close_input_file();
  bool is_open() const { return reader_.has_value(); }

  // Copies the body of a memory-image file (7-byte header, L body bytes) to
  // segment:offset; the only memory there is the 320x200 mode's, at 0xA000
  // (another segment: "Illegal function call"). Bytes that would pass the end
  // of its 64 KiB are dropped. A file shorter than its header or its body
  // leaves what it had in memory and fails with "Bad file mode" (54).
  // Independent of the file opened with open_input_file.
  void load_memory_image(std::string_view name, std::uint16_t segment, std::uint16_t offset,
                         Display& display);

  // The name of the file an operation is at: the open file, or the one an
  // open or a load was given while it fails; empty once it is closed or
  // loaded. What a failure's plain message names.
  const std::string& file_in_hand() const { return in_hand_; }
  Failures& failures() { return failures_; }

 private:
  Failures& failures_;
  DataFiles& files_;
  std::vector<std::uint8_t> contents_;  // of the open file; its room is kept between files
  std::optional<ValueReader> reader_;
  std::string in_hand_;
};

// Reads `count` values of a data file into words 0 .. count-1 of buffer
// ("Subscript out of range" (9), before the file is opened, when the buffer
// has fewer words). A failing read leaves the file open, the words read so
// far in place and the rest of the buffer as it was.
void read_image_file(InputFiles& files, std::string_view name, std::span<std::int16_t> buffer,
                     int count);

}  // namespace velota
