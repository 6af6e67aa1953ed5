// One picture of the monitor as a host keeps it: the pixels and the whole
// palette copied out of the machine's Picture, which is valid only while
// Machine::show runs.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/machine.h"

namespace velota {

struct Frame {
  int width = 0;  // 0: the text mode, shown black
  int height = 0;
  std::vector<std::uint8_t> pixels;  // colour indices, rows top to bottom
  std::array<Rgb, 256> palette{};    // entries the picture does not have are black
  std::uint64_t number = 0;          // counts the frames published, from 1
  Nanoseconds published_at = 0;
};

// Copies the picture into the frame (its size, pixels and palette); leaves
// number and published_at alone.
void copy_picture(const Picture& picture, Frame& frame);

}  // namespace velota
