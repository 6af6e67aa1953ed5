// The raw memory-image format of the closing picture: a 7-byte header (a
// marker byte, the segment and offset the image was saved from, and L, the
// body length, an unsigned little-endian word at offset 5), then L body bytes.
// The copy is a pure function of the bytes so that it can be tested and
// fuzzed without a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace velota {

inline constexpr std::size_t kMemoryImageHeaderBytes = 7;

// The body length L of a header (at least kMemoryImageHeaderBytes bytes).
std::uint16_t memory_image_body_length(std::span<const std::uint8_t> header);

struct MemoryImageCopy {
  std::size_t body_bytes_copied = 0;  // body bytes that were in the file (some may be dropped)
  bool complete = false;              // the header and all L body bytes were there
};

// Copies the body of `file` (which may end early, or go on behind 7 + L) to
// memory[offset ...]. Body bytes that would land past the end of `memory`
// are dropped; the marker and the saved segment and offset are not looked at.
MemoryImageCopy copy_memory_image(std::span<const std::uint8_t> file,
                                  std::span<std::uint8_t> memory, std::uint16_t offset);

}  // namespace velota
