// Hands pictures from the game thread to the thread that presents them
// without either ever waiting for the other: three frames, one being
// written, one ready, one being shown. A frame written while the last one
// was not yet taken replaces it, so the presenter always gets the newest,
// with the rows changed in the one it replaced.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "hosts/common/frame.h"
#include "platform/machine.h"

namespace velota {

class FrameExchange {
 public:
  // Game thread: copies the picture and makes it the newest frame. Returns
  // true when the presenter had taken the previous one (it needs waking).
  bool publish(const Picture& picture, Nanoseconds now);
  // Presenter: the newest frame if one came since the last call, else null.
  // The frame stays valid until the next call.
  const Frame* take();
  // How many frames were published so far.
  std::uint64_t published() const { return published_count_.load(std::memory_order_relaxed); }

 private:
  std::array<Frame, 3> frames_;
  std::mutex mutex_;  // guards the three roles below, never held while copying
  int writing_ = 0;
  int ready_ = 1;
  int showing_ = 2;
  bool fresh_ = false;
  std::uint64_t published_ = 0;  // game thread only
  std::atomic<std::uint64_t> published_count_{0};
};

}  // namespace velota
