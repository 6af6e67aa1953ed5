/*
 * Copies a picture's size, pixels and palette into storage the frame owns; a palette of 16 colours
 * fills entries 0 to 15 and blackens 16 to 255.
 */
#include "hosts/common/frame.h"

#include <algorithm>

namespace velota {

void copy_picture(const Picture& picture, Frame& frame) {
  frame.width = picture.width;
  frame.height = picture.height;
  frame.pixels.assign(picture.pixels.begin(), picture.pixels.end());
  const std::size_t colours = std::min(picture.palette.size(), frame.palette.size());
  std::copy_n(picture.palette.begin(), colours, frame.palette.begin());
  std::fill(frame.palette.begin() + static_cast<std::ptrdiff_t>(colours), frame.palette.end(),
            Rgb{});
}

}  // namespace velota
