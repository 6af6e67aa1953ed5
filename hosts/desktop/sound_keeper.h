// The desktop's sound, opened and kept on a thread of its own, so that the
// window's thread never waits for a sound server: one that takes the
// connection and never answers (stopped, say) costs the start at most
// kSoundStartLimit, on this thread, and then the game plays in silence
// with one line saying why. What the game sounds before the output opens
// is kept for it. A server that goes away mid-game is named in one line,
// and the sound opened again once one answers.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "hosts/desktop/speaker_output.h"
#include "platform/machine.h"

namespace velota {

class SoundKeeper {
 public:
  // `now` is the machine clock (any thread); `volume` in percent.
  SoundKeeper(std::function<Nanoseconds()> now, int volume);
  // Waits for an opening under way, which its limit bounds.
  ~SoundKeeper();
  SoundKeeper(const SoundKeeper&) = delete;
  SoundKeeper& operator=(const SoundKeeper&) = delete;

  // Starts opening the output (the first call only).
  void start();
  // Like Machine::speaker (the game's thread).
  void schedule(std::span<const SpeakerChange> changes);
  // The output, once it has opened; null before and without one.
  const SpeakerOutput* output() const;

 private:
  void keep();
  // Until the keeper is to end, or `wait` has passed: false once it is to end.
  bool rest(std::chrono::milliseconds wait);

  const std::function<Nanoseconds()> now_;
  const int volume_;
  std::unique_ptr<SpeakerOutput> output_;  // set before settled_, then only read
  std::atomic<bool> settled_{false};
  std::mutex early_mutex_;  // guards early_ and, for its last step, settled_
  std::vector<std::vector<SpeakerChange>> early_;
  std::mutex ending_mutex_;
  std::condition_variable ending_changed_;
  bool ending_ = false;  // with ending_mutex_
  std::thread thread_;   // last: it uses everything above
};

}  // namespace velota
