#include "tools/png/png_io.h"

#include <png.h>

#include <cstring>

namespace velota {

bool write_png_rgb(const std::filesystem::path& path, int width, int height,
                   const std::vector<std::uint8_t>& rgb, std::string* error) {
  if (width <= 0 || height <= 0 || rgb.size() != static_cast<std::size_t>(width) * height * 3) {
    if (error) *error = "bad picture size";
    return false;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  const bool ok = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
  if (!ok && error) *error = image.message;
  png_image_free(&image);
  return ok;
}

bool write_png_indexed(const std::filesystem::path& path, int width, int height,
                       const std::vector<std::uint8_t>& indices,
                       const std::vector<std::uint8_t>& palette, std::string* error) {
  const std::size_t entries = palette.size() / 3;
  if (width <= 0 || height <= 0 || indices.size() != static_cast<std::size_t>(width) * height) {
    if (error) *error = "bad picture size";
    return false;
  }
  if (entries < 1 || entries > 256 || palette.size() % 3 != 0) {
    if (error) *error = "bad palette size";
    return false;
  }
  for (const std::uint8_t index : indices) {
    if (index >= entries) {
      if (error) *error = "colour index past the palette";
      return false;
    }
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = static_cast<png_uint_32>(entries);
  // Speed over size: no row filters and light compression. A palette of 16
  // or fewer entries is written at 4 bits a pixel.
  image.flags = PNG_IMAGE_FLAG_FAST;
  const bool ok =
      png_image_write_to_file(&image, path.c_str(), 0, indices.data(), 0, palette.data()) != 0;
  if (!ok && error) *error = image.message;
  png_image_free(&image);
  return ok;
}

std::optional<RgbaImage> read_png_rgba(const std::filesystem::path& path, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    if (error) *error = image.message;
    png_image_free(&image);
    return std::nullopt;
  }
  image.format = PNG_FORMAT_RGBA;
  RgbaImage out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
    if (error) *error = image.message;
    png_image_free(&image);
    return std::nullopt;
  }
  return out;
}

}  // namespace velota
