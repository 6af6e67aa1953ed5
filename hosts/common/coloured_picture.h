// The one way a host turns the monitor's picture into the colours of its
// screen. The display says which rows of each picture it drew since the
// picture before (Picture::changed_rows); a host that keeps what it was
// shown converts only those, through a table of the palette's colours made
// once a picture, and learns which rectangles changed. The game redraws the
// road strip and a few figures each frame, so most rows need neither
// converting nor scaling again.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "hosts/common/picture_geometry.h"
#include "platform/machine.h"

namespace velota {

// A colour index's pixel in the screen's own format.
using ColourLookup = std::array<std::uint32_t, 256>;

// The palette as 32-bit pixels of alpha, red, green and blue, opaque; an
// index past the palette is black.
ColourLookup argb_lookup(std::span<const Rgb> palette);
// The palette as four bytes in memory, red, green, blue and opaque alpha,
// the order of a canvas's image data.
ColourLookup rgba_bytes_lookup(std::span<const Rgb> palette);
// The palette through any packing of a colour into 32 bits.
template <typename Pack>
ColourLookup lookup_of(std::span<const Rgb> palette, Pack pack) {
  ColourLookup lookup;
  for (std::size_t i = 0; i < lookup.size(); ++i) {
    lookup[i] = pack(i < palette.size() ? palette[i] : Rgb{});
  }
  return lookup;
}

// Whether a picture differs from the last one a host took only in the rows
// it flags: it follows that picture by number, at the same size, with all
// its pixels and a flag for every row. Anything else is taken whole.
class PictureFollower {
 public:
  bool follows(const Picture& picture) const;
  // `picture` is the last one taken now.
  void taken(const Picture& picture);
  // The next picture is taken whole.
  void forget() { last_ = 0; }

 private:
  std::uint64_t last_ = 0;  // the number of the last picture taken, 0 if unknown
  int width_ = 0, height_ = 0;
};

class ColouredPicture {
 public:
  // Takes a picture, its indices turned into colours by `lookup`. Returns
  // true when all of it was converted (the first picture, another size,
  // other colours, a picture that does not follow the last one taken); else
  // only the rows it flags were, and changes() holds what differs.
  bool take(const Picture& picture, const ColourLookup& lookup);

  // Runs of changed rows, top to bottom, each with the columns that changed
  // in any of its rows; empty when nothing differs from the last picture.
  const std::vector<PixelRect>& changes() const { return changes_; }
  std::span<const std::uint32_t> colours() const { return colours_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  void convert_all(std::span<const std::uint8_t> indices);
  // Converts one row where it differs from the last picture; returns the
  // columns [left, right) that did (left == right: none).
  std::pair<int, int> convert_row(const std::uint8_t* indices, int y);
  void note_change(int y, int left, int right);

  PictureFollower follower_;
  int width_ = 0, height_ = 0;
  ColourLookup lookup_{};
  std::vector<std::uint8_t> indices_;   // of the last picture, padded to its size
  std::vector<std::uint32_t> colours_;  // indices_ through lookup_
  std::vector<PixelRect> changes_;
};

}  // namespace velota
