/*
 * Builds and takes apart the closing picture's memory image and its colour file, and joins the two
 * into RGB pixels. memory_image_bytes and frame_of_memory_image are counterparts, as are
 * colour_file_text and colours_of_colour_file. Content that cannot be read is reported by throwing
 * ToolError.
 */
#include "tools/img/outro_file.h"

#include <algorithm>
#include <iterator>

#include "platform/failure.h"
#include "tools/img/data_file.h"
#include "tools/img/tool_error.h"

namespace velota::img {

namespace {

// One mark byte, then segment, offset and length of two bytes each, low byte first.
constexpr std::size_t kHeader = 7;

}  // namespace

std::vector<std::uint8_t> memory_image_bytes(std::span<const std::uint8_t> frame) {
  // The length field has 16 bits, so the frame must not exceed 65535 bytes. A full frame of 64000
  // is 0xFA00, stored as 00 FA.
  const auto length = static_cast<std::uint16_t>(frame.size());
  // Sized once and copied into: GCC 12 misreads a grow-by-insert here as out of bounds.
  std::vector<std::uint8_t> bytes(kHeader + frame.size());
  const std::uint8_t header[kHeader] = {0xFD,
                                        0x00,
                                        0xA0,
                                        0x00,
                                        0x00,
                                        static_cast<std::uint8_t>(length & 0xFF),
                                        static_cast<std::uint8_t>(length >> 8)};
  std::copy(std::begin(header), std::end(header), bytes.begin());
  std::copy(frame.begin(), frame.end(), bytes.begin() + kHeader);
  return bytes;
}

std::string colour_file_text(const ColourTable& colours) {
  std::vector<std::int16_t> values;
  values.reserve(768);
  for (const DacColour& c : colours) values.insert(values.end(), {c[0], c[1], c[2]});
  return data_file_text(values);
}

std::vector<std::uint8_t> frame_of_memory_image(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kHeader) throw ToolError(std::string(failure_text(failure::bad_file_mode)));
  const std::size_t length = bytes[5] | static_cast<std::size_t>(bytes[6]) << 8;
  if (bytes.size() < kHeader + length) {
    throw ToolError(std::string(failure_text(failure::bad_file_mode)));
  }
  std::vector<std::uint8_t> frame(kOutroPixels, 0);
  // A body longer than the screen is cut: of 65535 bytes, 64000 are copied.
  const std::size_t shown = std::min<std::size_t>(length, kOutroPixels);
  std::copy_n(bytes.begin() + kHeader, shown, frame.begin());
  return frame;
}

ColourTable colours_of_colour_file(std::span<const std::uint8_t> bytes) {
  const ValuesRead read = read_values(bytes, 768);
  // Past this check there are exactly 768 values, which the loop below relies on.
  if (read.failure != 0) throw ToolError(std::string(failure_text(read.failure)));
  ColourTable colours{};
  for (std::size_t i = 0; i < 768; ++i) {
    // Value 5 goes to colours[1][2], the blue of the second colour. The mask wraps instead of
    // clamping: 64 becomes 0 and -1 becomes 63.
    colours[i / 3][i % 3] = static_cast<std::uint8_t>(read.values[i] & 0x3F);
  }
  return colours;
}

std::vector<std::uint8_t> frame_rgb(std::span<const std::uint8_t> frame,
                                    const ColourTable& colours) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(frame.size() * 3);
  for (std::uint8_t index : frame) {
    const DacColour& c = colours[index];
    rgb.insert(rgb.end(), {widen6(c[0]), widen6(c[1]), widen6(c[2])});
  }
  return rgb;
}

}  // namespace velota::img
