// PNG files for the tools and the runner's screenshots (libpng).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velota {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom
};

// 8-bit RGB (3 bytes a pixel) as the bytes of a PNG file; empty on failure,
// with `error` set.
std::vector<std::uint8_t> encode_png_rgb(int width, int height,
                                         const std::vector<std::uint8_t>& rgb,
                                         std::string* error = nullptr);
// The same written to a file through OutputFile, so a failed write loses
// nothing; false on failure, with `error` naming the path.
bool write_png_rgb(const std::filesystem::path& path, int width, int height,
                   const std::vector<std::uint8_t>& rgb, std::string* error = nullptr);
// 8-bit RGBA (4 bytes a pixel, not premultiplied), encoded and written as above.
std::vector<std::uint8_t> encode_png_rgba(int width, int height,
                                          const std::vector<std::uint8_t>& rgba,
                                          std::string* error = nullptr);
bool write_png_rgba(const std::filesystem::path& path, int width, int height,
                    const std::vector<std::uint8_t>& rgba, std::string* error = nullptr);
// Colour indices (1 byte a pixel) with their palette (3 bytes an entry,
// red, green, blue; 1 to 256 entries, every index inside it), quickly rather
// than small: for the many screenshots of a run. Encoded, and written as
// write_png_rgb writes.
std::vector<std::uint8_t> encode_png_indexed(int width, int height,
                                             const std::vector<std::uint8_t>& indices,
                                             const std::vector<std::uint8_t>& palette,
                                             std::string* error = nullptr);
bool write_png_indexed(const std::filesystem::path& path, int width, int height,
                       const std::vector<std::uint8_t>& indices,
                       const std::vector<std::uint8_t>& palette, std::string* error = nullptr);

// Called with the size a PNG's header declares, before room for its pixels
// is taken; may throw to refuse it.
using PngSizeCheck = std::function<void(int width, int height)>;

// Reads any PNG as 8-bit RGBA; nullopt when the file is not a readable PNG.
std::optional<RgbaImage> read_png_rgba(const std::filesystem::path& path,
                                       std::string* error = nullptr,
                                       const PngSizeCheck& check_size = {});

}  // namespace velota
