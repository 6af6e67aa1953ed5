#include "bench/desktop/sound_recording.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace velota::bench {

namespace {

constexpr int kLoud = 600;  // of 32767: far above the digital silence of a null sink
constexpr std::size_t kGapSamples = SoundRecording::kRate * 3 / 1000;

}  // namespace

SoundRecording::SoundRecording(const std::string& monitor) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe");
  const std::string device = "--device=" + monitor;
  child_ = fork();
  if (child_ < 0) throw std::runtime_error("fork");
  if (child_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the recording's owner
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    execlp("parec", "parec", device.c_str(), "--raw", "--format=s16le", "--rate=48000",
           "--channels=1", "--latency-msec=2", "--process-time-msec=1",
           static_cast<char*>(nullptr));
    // Reached when exec fails; _exit skips the exit handlers and stdio buffers copied from the
    // parent.
    _exit(127);
  }
  // If the parent kept this write end, read would never report end of file and the destructor's
  // join would hang.
  close(fds[1]);
  pipe_ = fds[0];
  reader_ = std::thread([this] { read_loop(); });
}

SoundRecording::~SoundRecording() {
  // A bounded end: SIGTERM, three seconds, then SIGKILL; the reader sees
  // the pipe close once parec is gone.
  kill(child_, SIGTERM);
  bool ended = false;
  for (int i = 0; i < 300 && !ended; ++i) {
    ended = waitpid(child_, nullptr, WNOHANG) == child_;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!ended) {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  // Joined before the close, so the reader never uses a closed descriptor.
  reader_.join();
  close(pipe_);
}

void SoundRecording::read_loop() {
  std::vector<std::int16_t> piece(4096);
  std::size_t pending_byte = 0;  // an odd byte at the end of the last read
  unsigned char odd = 0;
  for (;;) {
    auto* bytes = reinterpret_cast<unsigned char*>(piece.data());
    std::size_t have = 0;
    // A read can split a sample; its first byte goes in front of the next piece.
    if (pending_byte) bytes[have++] = odd;
    const ssize_t got = read(pipe_, bytes + have, piece.size() * 2 - have);
    // Taken before the lock, so waiting for the mutex does not count as delivery delay.
    const SteadyClock::time_point arrived = SteadyClock::now();
    if (got <= 0) return;
    have += static_cast<std::size_t>(got);
    pending_byte = have % 2;
    if (pending_byte) odd = bytes[have - 1];
    const std::size_t count = have / 2;
    const std::scoped_lock lock(mutex_);
    samples_.insert(samples_.end(), piece.begin(),
                    piece.begin() + static_cast<std::ptrdiff_t>(count));
    // 4,800 samples in total end 100 ms after sample 0: arriving at 105 ms, they put the start at
    // 5 ms. A later bound of 3 ms replaces that, one of 8 ms does not.
    const auto ends = std::chrono::nanoseconds(static_cast<std::int64_t>(samples_.size()) *
                                               1'000'000'000 / kRate);
    const SteadyClock::time_point start = arrived - ends;
    if (!start_ || start < *start_) start_ = start;
  }
}

SteadyClock::time_point SoundRecording::time_of(std::size_t sample) const {
  return *start_ +
         std::chrono::nanoseconds(static_cast<std::int64_t>(sample) * 1'000'000'000 / kRate);
}

std::size_t SoundRecording::samples() const {
  const std::scoped_lock lock(mutex_);
  return samples_.size();
}

std::optional<SteadyClock::time_point> SoundRecording::onset_after(
    SteadyClock::time_point after, std::chrono::nanoseconds min_length) const {
  const std::scoped_lock lock(mutex_);
  if (!start_) return std::nullopt;
  const auto min_samples = static_cast<std::size_t>(min_length.count() * kRate / 1'000'000'000);
  std::size_t i = 0;
  if (after > *start_) {
    i = static_cast<std::size_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(after - *start_).count() * kRate /
        1'000'000'000);
  }
  // A moment past the last sample recorded: nothing after it is known yet.
  i = std::min(i, samples_.size());
  // A sound already under way at `after` is not one that began after it.
  const auto loud = [this](std::size_t k) { return std::abs(samples_[k]) >= kLoud; };
  std::size_t quiet_run = 0;
  for (std::size_t k = i >= kGapSamples ? i - kGapSamples : 0; k < i; ++k) {
    quiet_run = loud(k) ? 0 : quiet_run + 1;
  }
  const bool under_way = i > 0 && quiet_run < std::min(i, kGapSamples);
  if (under_way) {
    for (quiet_run = 0; i < samples_.size() && quiet_run <= kGapSamples; ++i) {
      quiet_run = loud(i) ? 0 : quiet_run + 1;
    }
  }
  while (i < samples_.size()) {
    if (std::abs(samples_[i]) < kLoud) {
      ++i;
      continue;
    }
    // A sound begins at i: follow it while its quiet gaps stay short.
    const std::size_t first = i;
    std::size_t last = i;
    for (std::size_t j = i + 1; j < samples_.size() && j - last <= kGapSamples; ++j) {
      if (std::abs(samples_[j]) >= kLoud) last = j;
    }
    if (last - first + 1 >= min_samples) return time_of(first);
    i = last + kGapSamples + 1;
  }
  return std::nullopt;
}

}  // namespace velota::bench
