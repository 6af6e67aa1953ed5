/*
 * Turns text such as "1-10,400" into sorted ranges that lie apart from one another, and answers
 * whether a frame falls in one of them. Each item between commas goes through parse_frame_range,
 * which reads its two ends with parse_count. FrameSet::parse then sorts and merges the results,
 * and contains relies on that order for its binary search.
 */
#include "hosts/sim/frame_set.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string>

#include "hosts/sim/bad_input.h"

namespace velota::sim {

int parse_count(std::string_view text) {
  // At most nine digits means at most 999999999, so neither the value nor a range's last + 1
  // overflows an int.
  if (text.empty() || text.size() > 9) return -1;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so "12x" fails the end test; it does
  // accept a minus, so "-5" needs the sign test.
  if (error != std::errc{} || end != text.data() + text.size() || value < 0) return -1;
  return value;
}

FrameRange parse_frame_range(std::string_view text) {
  const std::size_t dash = text.find('-');
  const std::string_view first = text.substr(0, dash);
  const std::string_view last = dash == std::string_view::npos ? first : text.substr(dash + 1);
  FrameRange range{parse_count(first), parse_count(last)};
  // An empty half counts as -1, so "5-" and "-5" are both refused here; "1-2-3" is too, because
  // its second half is "2-3".
  if (range.first < 1 || range.last < 1) {
    throw BadInput("bad frame range '" + std::string(text) + "' (frames are numbers from 1)");
  }
  if (range.last < range.first) {
    throw BadInput("frame range '" + std::string(text) + "' ends before it starts");
  }
  return range;
}

FrameSet FrameSet::parse(std::string_view list) {
  FrameSet set;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = list.find(',', start);
    set.ranges_.push_back(parse_frame_range(list.substr(start, comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  std::sort(set.ranges_.begin(), set.ranges_.end(),
            [](const FrameRange& a, const FrameRange& b) { return a.first < b.first; });
  // Merge overlapping and touching ranges, so that one lookup answers.
  std::vector<FrameRange> merged;
  for (const FrameRange& r : set.ranges_) {
    // With 1-10 merged so far, 11-20 touches it (11 <= 10 + 1) and gives 1-20, while 12-20 starts
    // a new range.
    if (!merged.empty() && r.first <= merged.back().last + 1) {
      // The maximum matters when a range lies inside the one before: 2-5 after 1-10 must not
      // shorten it.
      merged.back().last = std::max(merged.back().last, r.last);
    } else {
      merged.push_back(r);
    }
  }
  set.ranges_ = std::move(merged);
  return set;
}

bool FrameSet::contains(int frame) const {
  // Only the last range starting at or before the frame can hold it.
  auto it = std::upper_bound(ranges_.begin(), ranges_.end(), frame,
                             [](int f, const FrameRange& r) { return f < r.first; });
  // With ranges 1-10 and 400-400, frame 15 finds 400-400 as the next start, steps back to 1-10 and
  // fails on 15 <= 10. A frame before the first range has nothing to step back to.
  return it != ranges_.begin() && frame <= std::prev(it)->last;
}

}  // namespace velota::sim
