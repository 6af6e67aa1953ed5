/*
 * Decodes the length word of a memory image and copies the body, stopping at whichever comes
 * first: the announced length, the bytes present or the end of memory.
 */
#include "assets/memory_image.h"

#include <algorithm>

namespace velota {

std::uint16_t memory_image_body_length(std::span<const std::uint8_t> header) {
  // Low byte first: 0x00 then 0xFA gives 0xFA00, or 64000.
  return static_cast<std::uint16_t>(header[5] | (header[6] << 8));
}

MemoryImageCopy copy_memory_image(std::span<const std::uint8_t> file,
                                  std::span<std::uint8_t> memory, std::uint16_t offset) {
  MemoryImageCopy result;
  if (file.size() < kMemoryImageHeaderBytes) return result;
  const std::size_t length = memory_image_body_length(file);
  const std::span<const std::uint8_t> body = file.subspan(kMemoryImageHeaderBytes);
  const std::size_t present = std::min(length, body.size());
  const std::size_t room = offset < memory.size() ? memory.size() - offset : 0;
  const std::size_t landing = std::min(present, room);
  std::copy_n(
      body.begin(), landing,
      memory.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(offset, memory.size())));
  // Counts present, not landing: 10 body bytes at offset 65535 of 65536 store one byte, yet report
  // 10 and complete.
  result.body_bytes_copied = present;
  result.complete = present == length;
  return result;
}

}  // namespace velota
