// A set of rows of a picture, one flag a row, with the span they lie in kept
// so that an empty or narrow set costs next to nothing to walk.
#pragma once

#include <algorithm>
#include <array>
#include <span>

namespace velota {

template <int kRows>
class RowSet {
 public:
  // Rows first .. first + count - 1, cut to the picture.
  void add(int first, int count) {
    const int from = std::max(first, 0);
    const int to = std::min(first + count, kRows);
    if (from >= to) return;
    std::fill(rows_.begin() + from, rows_.begin() + to, true);
    top_ = std::min(top_, from);
    bottom_ = std::max(bottom_, to);
  }
  void add_all() { add(0, kRows); }
  void clear() {
    if (empty()) return;
    std::fill(rows_.begin() + top_, rows_.begin() + bottom_, false);
    top_ = kRows;
    bottom_ = 0;
  }
  bool empty() const { return top_ >= bottom_; }
  bool contains(int row) const { return row >= 0 && row < kRows && rows_[row]; }
  // One flag a row.
  std::span<const bool> flags() const { return rows_; }

  // f(first, count) for every run of consecutive rows in the set, from the top.
  template <class F>
  void for_each_run(F f) const {
    int r = top_;
    while (r < bottom_) {
      if (!rows_[r]) {
        ++r;
        continue;
      }
      const int first = r;
      while (r < bottom_ && rows_[r]) ++r;
      f(first, r - first);
    }
  }

 private:
  std::array<bool, kRows> rows_{};
  int top_ = kRows;
  int bottom_ = 0;
};

}  // namespace velota
