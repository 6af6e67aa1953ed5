// velota-icon-build DIR: paints the icon at every size and writes it as
// DIR/<size>x<size>/apps/velota.png, the layout of an icon theme.
#include <filesystem>
#include <iostream>
#include <string>

#include "art/icon.h"
#include "lib/png/png_io.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: velota-icon-build DIR\n";
    return 2;
  }
  for (const int size : velota::art::kIconSizes) {
    const std::string edge = std::to_string(size);
    const std::filesystem::path folder =
        std::filesystem::path(argv[1]) / (edge + "x" + edge) / "apps";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::string error;
    if (!velota::write_png_rgba(folder / "velota.png", size, size, velota::art::paint_icon(size),
                                &error)) {
      std::cerr << "velota-icon-build: " << error << '\n';
      return 1;
    }
  }
  return 0;
}
