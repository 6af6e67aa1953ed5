/*
 * Keeps a picture by copying it and hands it out again as a Picture. When a kept picture is
 * replaced before anyone took it, take_over_skipped merges its changed rows into the newer one, so
 * that the flags still cover everything since the last one taken.
 */
#include "hosts/common/kept_picture.h"

#include <algorithm>

namespace velota {

Picture KeptPicture::picture() const {
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.pixels = pixels;
  picture.palette = palette;
  picture.number = picture_number;
  picture.follows = follows;
  // An empty valarray has no element 0 to point at, and without a predecessor the flags have
  // nothing to compare with.
  if (follows != 0 && changed_rows.size() > 0) {
    picture.changed_rows = {&changed_rows[0], changed_rows.size()};
  }
  return picture;
}

void copy_picture(const Picture& picture, KeptPicture& frame) {
  frame.width = picture.width;
  frame.height = picture.height;
  frame.pixels.assign(picture.pixels.begin(), picture.pixels.end());
  const std::size_t colours = std::min(picture.palette.size(), frame.palette.size());
  std::copy_n(picture.palette.begin(), colours, frame.palette.begin());
  std::fill(frame.palette.begin() + static_cast<std::ptrdiff_t>(colours), frame.palette.end(),
            Rgb{});
  frame.picture_number = picture.number;
  frame.follows = picture.follows;
  if (frame.changed_rows.size() != picture.changed_rows.size()) {
    frame.changed_rows.resize(picture.changed_rows.size());
  }
  std::copy(picture.changed_rows.begin(), picture.changed_rows.end(),
            std::begin(frame.changed_rows));
}

void take_over_skipped(KeptPicture& newer, const KeptPicture& skipped) {
  // Picture 12 following 11, where 11 was skipped and followed 10, ends up following 10 with the
  // rows of both. The sizes must match because |= on valarrays of different lengths is undefined.
  if (newer.follows == 0 || newer.follows != skipped.picture_number || skipped.follows == 0 ||
      newer.changed_rows.size() != skipped.changed_rows.size()) {
    // Either says nothing of the rows: the newer one counts whole.
    newer.follows = 0;
    return;
  }
  newer.follows = skipped.follows;
  newer.changed_rows |= skipped.changed_rows;
}

}  // namespace velota
