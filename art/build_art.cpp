// velota-art-build DIR: paints every picture and writes the game's data
// files into DIR.
#include <filesystem>
#include <iostream>
#include <string>

#include "art/artwork.h"
#include "tools/img/data_file.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: velota-art-build DIR\n";
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  for (const velota::art::DataFile& f : velota::art::game_data_files()) {
    std::string error;
    if (!velota::img::write_file_text(dir / f.name, f.bytes, &error)) {
      std::cerr << "velota-art-build: " << error << '\n';
      return 1;
    }
  }
  return 0;
}
