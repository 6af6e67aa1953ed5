// Data files held in memory: for tests, which then need no folders, and for
// a host that has its files in memory rather than in a file system. A file
// can be made to fail as a disk would, on opening or after some bytes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data_files.h"

namespace velota {

class MemoryDataFiles : public DataFiles {
 public:
  // Adds or replaces the file of this exact name.
  void add(std::string name, std::string_view bytes);
  void remove(const std::string& name) { files_.erase(name); }
  // Opening the file fails with this number.
  void fail_open(const std::string& name, int failure);
  // Reading the file fails with this number once `after` bytes are read.
  void fail_read(const std::string& name, int failure, std::size_t after);
  // Whether a file is open at the moment (tests check that none is left).
  bool any_open() const { return open_.has_value(); }

  int open(std::string_view name) override;
  Read read(std::span<std::uint8_t> out) override;
  void close() override { open_.reset(); }

 private:
  struct File {
    std::vector<std::uint8_t> bytes;
    int open_failure = 0;
    int read_failure = 0;
    std::size_t fail_after = 0;
  };
  struct Open {
    const File* file;
    std::size_t at;
  };

  std::map<std::string, File> files_;  // sorted, as the case-blind choice wants
  std::optional<Open> open_;
};

}  // namespace velota
