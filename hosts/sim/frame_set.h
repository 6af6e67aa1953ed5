// Frame numbers as the runner's options and key scripts write them: "7",
// "1-10", and lists of those joined by commas ("1-10,400,2000-2005").
#pragma once

#include <string_view>
#include <vector>

namespace velota::sim {

struct FrameRange {
  int first = 1;
  int last = 1;
};

// "A" or "A-B" with 1 <= A <= B; throws BadInput saying what is wrong.
FrameRange parse_frame_range(std::string_view text);

// A decimal number without sign, or -1 when `text` is not one (or too large).
int parse_count(std::string_view text);

class FrameSet {
 public:
  // Throws BadInput for an empty list, an empty item or a bad range.
  static FrameSet parse(std::string_view list);

  bool contains(int frame) const;

 private:
  std::vector<FrameRange> ranges_;  // sorted, apart from one another
};

}  // namespace velota::sim
