// Small but valid data files for tests: every picture the game loads, of
// sizes that fit the places they are drawn at, written into a directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velota::testing {

// A fresh, empty directory under the system's temporary directory; removed
// when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A solid picture w x h of one attribute, as data-file text (one value a line, CR LF).
std::string solid_picture_file(int width, int height, int attribute, int values_to_write = -1);
// The words as data-file text, CR LF after each value.
std::string words_file(const std::vector<std::int16_t>& words);

// All sixteen picture files, "outro.bas" and "pal": names and contents.
struct DataFile {
  std::string name;
  std::string bytes;
};
std::vector<DataFile> game_data();
// Writes them into dir.
void write_game_data(const std::filesystem::path& dir);
// Writes one file.
void write_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace velota::testing
