/*
 * Encodes RGB pixels as PNG and reads PNG files as RGBA through libpng's simplified API.
 * write_png_rgb encodes the whole picture in memory before it hands the bytes to write_whole_file,
 * so a failed encoding never reaches the file. PngImage holds the library's state for one encoding
 * or reading.
 */
#include "tools/png/png_io.h"

#include <png.h>

#include <cstring>

#include "tools/files/output_file.h"

namespace velota {

namespace {

// A simplified-API image, freed however the caller leaves.
class PngImage {
 public:
  PngImage() {
    // libpng expects the structure zeroed apart from its version, and the destructor may run
    // before any read has begun.
    std::memset(&image_, 0, sizeof image_);
    image_.version = PNG_IMAGE_VERSION;
  }
  ~PngImage() { png_image_free(&image_); }
  // A copy would share the library's internal pointer and free it twice.
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;

  png_image* operator->() { return &image_; }
  png_image* get() { return &image_; }
  // The library's message for the last failure.
  std::string message() const { return image_.message; }

 private:
  png_image image_;
};

}  // namespace

std::vector<std::uint8_t> encode_png_rgb(int width, int height,
                                         const std::vector<std::uint8_t>& rgb, std::string* error) {
  // The buffer must match exactly, as libpng gets no length for it: 2x2 pixels need 12 bytes.
  if (width <= 0 || height <= 0 || rgb.size() != static_cast<std::size_t>(width) * height * 3) {
    if (error) *error = "bad picture size";
    return {};
  }
  PngImage image;
  image->width = static_cast<png_uint_32>(width);
  image->height = static_cast<png_uint_32>(height);
  image->format = PNG_FORMAT_RGB;
  // First the size it needs, then the bytes.
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(image.get(), nullptr, &size, 0, rgb.data(), 0, nullptr)) {
    if (error) *error = image.message();
    return {};
  }
  std::vector<std::uint8_t> bytes(size);
  if (!png_image_write_to_memory(image.get(), bytes.data(), &size, 0, rgb.data(), 0, nullptr)) {
    if (error) *error = image.message();
    return {};
  }
  bytes.resize(size);
  return bytes;
}

bool write_png_rgb(const std::filesystem::path& path, int width, int height,
                   const std::vector<std::uint8_t>& rgb, std::string* error) {
  std::string why;
  const std::vector<std::uint8_t> bytes = encode_png_rgb(width, height, rgb, &why);
  // An empty result can only mean failure, since an encoded PNG has at least its signature.
  if (bytes.empty()) {
    if (error) *error = "cannot write " + path.string() + ": " + why;
    return false;
  }
  return write_whole_file(path, bytes, error);
}

std::optional<RgbaImage> read_png_rgba(const std::filesystem::path& path, std::string* error,
                                       const PngSizeCheck& check_size) {
  PngImage image;
  if (!png_image_begin_read_from_file(image.get(), path.c_str())) {
    if (error) *error = image.message();
    return std::nullopt;
  }
  // Only the header is read so far: a picture too large for its use is
  // refused before its pixels are given room.
  if (check_size) check_size(static_cast<int>(image->width), static_cast<int>(image->height));
  // Beginning the read set the format to the file's own. Changing it makes libpng convert to four
  // bytes a pixel, and it must come before PNG_IMAGE_SIZE, which computes the room from it.
  image->format = PNG_FORMAT_RGBA;
  RgbaImage out;
  out.width = static_cast<int>(image->width);
  out.height = static_cast<int>(image->height);
  out.rgba.resize(PNG_IMAGE_SIZE(*image.get()));
  if (!png_image_finish_read(image.get(), nullptr, out.rgba.data(), 0, nullptr)) {
    if (error) *error = image.message();
    return std::nullopt;
  }
  return out;
}

}  // namespace velota
