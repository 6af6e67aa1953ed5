// PNG files for the tools and the runner's screenshots (libpng).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velota {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom
};

// Writes 8-bit RGB (3 bytes a pixel); false on failure, with `error` set.
bool write_png_rgb(const std::filesystem::path& path, int width, int height,
                   const std::vector<std::uint8_t>& rgb, std::string* error = nullptr);
// Writes colour indices (1 byte a pixel) with their palette (3 bytes an
// entry, red, green, blue; 1 to 256 entries, every index inside it), quickly
// rather than small: for the many screenshots of a run.
bool write_png_indexed(const std::filesystem::path& path, int width, int height,
                       const std::vector<std::uint8_t>& indices,
                       const std::vector<std::uint8_t>& palette, std::string* error = nullptr);
// Reads any PNG as 8-bit RGBA; nullopt when the file is not a readable PNG.
std::optional<RgbaImage> read_png_rgba(const std::filesystem::path& path,
                                       std::string* error = nullptr);

}  // namespace velota
