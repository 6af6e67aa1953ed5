// The sound as it leaves a PulseAudio sink: parec records the sink's
// monitor, and every sample gets a time on the monotonic clock (the one
// std::chrono::steady_clock reads). parec hands its data over in small
// pieces; a piece that arrives at time t and ends at sample n says that
// sample n - 1 sounded no later than t. The earliest such bound over the
// whole recording fixes the clock of the samples: the least delayed
// delivery, taken as no delay at all.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace velota::bench {

using SteadyClock = std::chrono::steady_clock;

class SoundRecording {
 public:
  static constexpr int kRate = 48000;

  // Starts recording `monitor` (a PulseAudio source name); throws
  // std::runtime_error when parec cannot be started.
  explicit SoundRecording(const std::string& monitor);
  ~SoundRecording();
  SoundRecording(const SoundRecording&) = delete;
  SoundRecording& operator=(const SoundRecording&) = delete;

  // The first sound after `after` that lasts at least `min_length` (gaps
  // shorter than 3 ms inside it do not end it): the time its first loud
  // sample sounded. Empty when none has been recorded (yet).
  std::optional<SteadyClock::time_point> onset_after(SteadyClock::time_point after,
                                                     std::chrono::nanoseconds min_length) const;
  // Samples recorded so far.
  std::size_t samples() const;

 private:
  void read_loop();
  SteadyClock::time_point time_of(std::size_t sample) const;  // with mutex_ held

  pid_t child_ = -1;
  int pipe_ = -1;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::vector<std::int16_t> samples_;
  std::optional<SteadyClock::time_point> start_;  // when sample 0 sounded
};

}  // namespace velota::bench
