/*
 * Builds the data files as byte strings in memory and puts them on disk only when asked. A solid
 * picture goes from an array of pixels through encode_image to 16-bit words, and from there to
 * decimal text. game_data gathers the pictures, the closing picture and the palette by name, and
 * write_game_data writes them into a directory that must already exist.
 */
#include "tests/support/game_data.h"

#include <atomic>
#include <fstream>
#include <random>
#include <stdexcept>

#include "platform/image_buffer.h"

namespace velota::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = fs::temp_directory_path() /
                         ("velota-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
    // False means that the name is already taken, so another is tried and two tests never share a
    // directory.
    if (fs::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary directory");
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The overload with an error code does not throw, which a destructor must not do.
  fs::remove_all(path_, ignored);
}

std::string words_file(const std::vector<std::int16_t>& words) {
  std::string text;
  for (std::int16_t w : words) {
    text += std::to_string(w);
    text += "\r\n";
  }
  return text;
}

std::string solid_picture_file(int width, int height, int attribute, int values_to_write) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height,
                                   static_cast<std::uint8_t>(attribute));
  ImageBuffer words = encode_image(width, height, pixels);
  // Zero or more cuts the words, or pads them with zeros, to exactly that count; the default of -1
  // keeps the encoder's own length.
  if (values_to_write >= 0) words.resize(static_cast<std::size_t>(values_to_write), 0);
  return words_file(words);
}

void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // One check covers the opening too: writing to a stream that failed to open leaves it failed.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<DataFile> game_data() {
  std::vector<DataFile> data;
  struct File {
    const char* name;
    int width, height, attribute, values;
  };
  // Sizes inside the places the pictures are drawn at; the counts are the
  // loader's (the files may hold more).
  const File files[] = {
      {"spri", 40, 60, 7, 2601},       {"spri2", 40, 60, 8, 2601},    {"mask", 40, 60, 0, 2601},
      {"taxi2", 100, 50, 14, 2601},    {"taxim2", 100, 50, 0, 2601},  {"burn2", 100, 50, 12, 2601},
      {"burnm", 100, 50, 0, 2601},     {"mol2", 16, 16, 13, 601},     {"molm2", 16, 16, 0, 601},
      {"road", 80, 100, 4, 2601},      {"roa", 80, 100, 8, 2601},     {"roa2", 80, 100, 7, 2601},
      {"acropo", 639, 200, 3, 32002},  {"egypt", 639, 200, 5, 32002}, {"YORK", 639, 200, 6, 32002},
      {"tropic", 639, 200, 10, 32002},
  };
  for (const File& f : files) {
    data.push_back({f.name, solid_picture_file(f.width, f.height, f.attribute, f.values)});
  }
  // The closing picture: a 7-byte header and 64000 bytes of a gradient.
  std::string outro = {'\xFD', '\0', '\xA0', '\0', '\0', '\0', '\xFA'};
  // The size, low byte first: 64000 is 250 * 256 + 0, so the bytes are 0 and 250.
  outro[5] = static_cast<char>(64000 & 0xFF);
  outro[6] = static_cast<char>(64000 >> 8);
  // Worked from left to right, so the column sets the value and each row of 320 is the same:
  // column 160 gives 128, column 319 gives 255.
  for (int i = 0; i < 64000; ++i) outro += static_cast<char>(i % 320 * 256 / 320);
  data.push_back({"outro.bas", outro});
  std::string pal;
  for (int i = 0; i < 256; ++i) {
    // Four entries share a level from 0 to 63: entry 0 is 0,0,63, entry 100 is 25,25,38 and entry
    // 255 is 63,63,0.
    const int level = i / 4;
    pal += std::to_string(level) + "," + std::to_string(level) + "," + std::to_string(63 - level) +
           "\r\n";
  }
  data.push_back({"pal", pal});
  return data;
}

void write_game_data(const fs::path& dir) {
  for (const DataFile& file : game_data()) write_file(dir / file.name, file.bytes);
}

}  // namespace velota::testing
