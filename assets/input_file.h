// The data files of the game's current directory: one open at a time, read
// value by value with read_integer. Names are matched without regard to
// letter case; nothing outside the directory is ever opened.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "assets/value_reader.h"

namespace velota {

class Failures;
class Display;

class InputFiles {
 public:
  InputFiles(Failures& failures, std::filesystem::path directory);

  void open_input_file(std::string_view name);
  std::int16_t read_integer();
  // Closing when no file is open does nothing.
  void close_input_file();
  bool is_open() const { return reader_.has_value(); }

  // Copies the body of a memory-image file (7-byte header, L body bytes) to
  // segment:offset; the only memory there is the 320x200 mode's, at 0xA000.
  void load_memory_image(std::string_view name, std::uint16_t segment, std::uint16_t offset,
                         Display& display);

  const std::filesystem::path& directory() const { return directory_; }

 private:
  // The directory entry for a name, matched without regard to case.
  std::filesystem::path find(std::string_view name);
  std::vector<std::uint8_t> read_file(std::string_view name);

  Failures& failures_;
  std::filesystem::path directory_;
  std::vector<std::uint8_t> contents_;
  std::optional<ValueReader> reader_;
};

// Reads `count` values of a data file into words 0 .. count-1 of buffer.
void read_image_file(InputFiles& files, std::string_view name, std::span<std::int16_t> buffer,
                     int count);

}  // namespace velota
