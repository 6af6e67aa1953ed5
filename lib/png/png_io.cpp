#include "lib/png/png_io.h"

#include <png.h>

#include <cerrno>
#include <cstring>

#include "lib/files/open_file.h"
#include "lib/files/output_file.h"

namespace velota {

namespace {

// A simplified-API image, freed however the caller leaves.
class PngImage {
 public:
  PngImage() {
    std::memset(&image_, 0, sizeof image_);
    image_.version = PNG_IMAGE_VERSION;
  }
  ~PngImage() { png_image_free(&image_); }
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;

  png_image* operator->() { return &image_; }
  png_image* get() { return &image_; }
  // The library's message for the last failure.
  std::string message() const { return image_.message; }

 private:
  png_image image_;
};

// The bytes of a picture the image describes, from pixels (and a colour map).
std::vector<std::uint8_t> encode(PngImage& image, const void* pixels, const void* colour_map,
                                 std::string* error) {
  // One pass into room for the largest file such a picture can give (the
  // pixels stored, not compressed), so the pixels are compressed only once.
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(*image.get());
  std::vector<std::uint8_t> bytes(size);
  if (!png_image_write_to_memory(image.get(), bytes.data(), &size, 0, pixels, 0, colour_map)) {
    if (error) *error = image.message();
    return {};
  }
  bytes.resize(size);
  return bytes;
}

}  // namespace

namespace {

// Direct colour, `channels` bytes a pixel in the image's format.
std::vector<std::uint8_t> encode_direct(int width, int height,
                                        const std::vector<std::uint8_t>& pixels, png_uint_32 format,
                                        std::string* error) {
  const std::size_t channels = PNG_IMAGE_PIXEL_CHANNELS(format);
  if (width <= 0 || height <= 0 ||
      pixels.size() != static_cast<std::size_t>(width) * height * channels) {
    if (error) *error = "bad picture size";
    return {};
  }
  PngImage image;
  image->width = static_cast<png_uint_32>(width);
  image->height = static_cast<png_uint_32>(height);
  image->format = format;
  return encode(image, pixels.data(), nullptr, error);
}

bool write_encoded(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes,
                   const std::string& why, std::string* error) {
  if (bytes.empty()) {
    if (error) *error = "cannot write " + path.string() + ": " + why;
    return false;
  }
  return write_whole_file(path, bytes, error);
}

}  // namespace

std::vector<std::uint8_t> encode_png_rgb(int width, int height,
                                         const std::vector<std::uint8_t>& rgb, std::string* error) {
  return encode_direct(width, height, rgb, PNG_FORMAT_RGB, error);
}

bool write_png_rgb(const std::filesystem::path& path, int width, int height,
                   const std::vector<std::uint8_t>& rgb, std::string* error) {
  std::string why;
  return write_encoded(path, encode_png_rgb(width, height, rgb, &why), why, error);
}

std::vector<std::uint8_t> encode_png_rgba(int width, int height,
                                          const std::vector<std::uint8_t>& rgba,
                                          std::string* error) {
  return encode_direct(width, height, rgba, PNG_FORMAT_RGBA, error);
}

bool write_png_rgba(const std::filesystem::path& path, int width, int height,
                    const std::vector<std::uint8_t>& rgba, std::string* error) {
  std::string why;
  return write_encoded(path, encode_png_rgba(width, height, rgba, &why), why, error);
}

std::vector<std::uint8_t> encode_png_indexed(int width, int height,
                                             const std::vector<std::uint8_t>& indices,
                                             const std::vector<std::uint8_t>& palette,
                                             std::string* error) {
  const std::size_t entries = palette.size() / 3;
  if (width <= 0 || height <= 0 || indices.size() != static_cast<std::size_t>(width) * height) {
    if (error) *error = "bad picture size";
    return {};
  }
  if (entries < 1 || entries > 256 || palette.size() % 3 != 0) {
    if (error) *error = "bad palette size";
    return {};
  }
  for (const std::uint8_t index : indices) {
    if (index >= entries) {
      if (error) *error = "colour index past the palette";
      return {};
    }
  }
  PngImage image;
  image->width = static_cast<png_uint_32>(width);
  image->height = static_cast<png_uint_32>(height);
  image->format = PNG_FORMAT_RGB_COLORMAP;
  image->colormap_entries = static_cast<png_uint_32>(entries);
  // Speed over size: no row filters and light compression. A palette of 16
  // or fewer entries is written at 4 bits a pixel.
  image->flags = PNG_IMAGE_FLAG_FAST;
  return encode(image, indices.data(), palette.data(), error);
}

bool write_png_indexed(const std::filesystem::path& path, int width, int height,
                       const std::vector<std::uint8_t>& indices,
                       const std::vector<std::uint8_t>& palette, std::string* error) {
  std::string why;
  const std::vector<std::uint8_t> bytes = encode_png_indexed(width, height, indices, palette, &why);
  if (bytes.empty()) {
    if (error) *error = "cannot write " + path.string() + ": " + why;
    return false;
  }
  return write_whole_file(path, bytes, error);
}

std::optional<RgbaImage> read_png_rgba(const std::filesystem::path& path, std::string* error,
                                       const PngSizeCheck& check_size) {
  // Opened here, by the path's own characters (wide ones on Windows); the
  // file outlives the image that reads it.
  const FilePtr file(open_file(path, "rbe"));
  if (!file) {
    if (error) *error = std::strerror(errno);
    return std::nullopt;
  }
  PngImage image;
  if (!png_image_begin_read_from_stdio(image.get(), file.get())) {
    if (error) *error = image.message();
    return std::nullopt;
  }
  // Only the header is read so far: a picture too large for its use is
  // refused before its pixels are given room.
  if (check_size) check_size(static_cast<int>(image->width), static_cast<int>(image->height));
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
