// One picture of the monitor as a host keeps it: the pixels and the whole
// palette copied out of the machine's Picture, which is valid only while
// Machine::show runs, with the picture's number and the rows it changed.
// (A picture kept, not the game's frame, the tick of play in game/frame.cpp.)
#pragma once

#include <array>
#include <cstdint>
#include <valarray>
#include <vector>

#include "platform/machine.h"

namespace velota {

struct Frame {
  int width = 0;  // 0: the text mode, shown black
  int height = 0;
  std::vector<std::uint8_t> pixels;  // colour indices, rows top to bottom
  std::array<Rgb, 256> palette{};    // entries the picture does not have are black
  // As in Picture: this picture's number, the one it follows (0: none) and
  // one flag a row for the rows that can differ from that one.
  std::uint64_t picture_number = 0;
  std::uint64_t follows = 0;
  std::valarray<bool> changed_rows;
  std::uint64_t number = 0;  // counts the frames published, from 1
  Nanoseconds published_at = 0;

  // The frame as the picture it holds; valid while the frame is unchanged.
  Picture picture() const;
};

// Copies the picture into the frame (its size, pixels, palette, number and
// changed rows); leaves number and published_at alone.
void copy_picture(const Picture& picture, Frame& frame);

// `newer` replaces `skipped`, which nobody took: it follows what `skipped`
// followed, with the rows of both, so that whoever took the picture before
// them misses nothing.
void take_over_skipped(Frame& newer, const Frame& skipped);

}  // namespace velota
