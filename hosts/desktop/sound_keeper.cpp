/*
 * Runs the worker thread that opens the speaker output, passes it the changes queued meanwhile,
 * then polls it for a lost server. Until settled_ turns true, schedule() queues into early_;
 * afterwards it goes straight to the output. Storing settled_ after output_ is what lets other
 * threads read the pointer without a lock.
 */
#include "hosts/desktop/sound_keeper.h"

#include <iostream>
#include <string>
#include <utility>

#include "hosts/desktop/start_trace.h"
#include "hosts/desktop/this_thread.h"

namespace velota {

namespace {

using namespace std::chrono_literals;

// How often the output is asked whether its server is still there, and
// how often a server that went away is looked for again.
constexpr auto kLookEvery = 250ms;
constexpr auto kAgainEvery = 1s;

}  // namespace

SoundKeeper::SoundKeeper(std::function<Nanoseconds()> now, int volume)
    : now_(std::move(now)), volume_(volume) {}

SoundKeeper::~SoundKeeper() {
  {
    // Set under the lock, so the flag cannot slip in between rest()'s check and its wait, which
    // would lose the notification.
    const std::scoped_lock lock(ending_mutex_);
    ending_ = true;
  }
  ending_changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void SoundKeeper::start() {
  if (thread_.joinable()) return;
  thread_ = std::thread([this] {
    name_this_thread("velota-sound-up");
    keep();
  });
}

void SoundKeeper::schedule(std::span<const SpeakerChange> changes) {
  if (!settled_.load()) {
    const std::scoped_lock lock(early_mutex_);
    // Still before the sound opened: kept for it, in order.
    if (!settled_.load()) {
      early_.emplace_back(changes.begin(), changes.end());
      return;
    }
  }
  // Null once settled means that no output opened: the changes are dropped.
  if (output_) output_->schedule(changes);
}

const SpeakerOutput* SoundKeeper::output() const {
  return settled_.load() ? output_.get() : nullptr;
}

bool SoundKeeper::rest(std::chrono::milliseconds wait) {
  std::unique_lock lock(ending_mutex_);
  return !ending_changed_.wait_for(lock, wait, [this] { return ending_; });
}

void SoundKeeper::keep() {
  std::string problem;
  output_ = SpeakerOutput::open(now_, &problem);
  if (output_) {
    output_->set_volume(volume_);
  } else {
    std::cerr << "velota: no sound: " << problem << std::endl;
  }
  start_stamp("sound");
  {
    // Flushing and settling under one lock keeps the order: no change can overtake the queued ones
    // or land in early_ after it is cleared.
    const std::scoped_lock lock(early_mutex_);
    if (output_) {
      for (const std::vector<SpeakerChange>& changes : early_) output_->schedule(changes);
    }
    early_.clear();
    settled_.store(true);
  }
  if (!output_) return;
  while (rest(kLookEvery)) {
    if (!output_->lost()) continue;
    std::cerr << "velota: the sound stopped: its server went away" << std::endl;
    // Reopening swaps the device inside the same object, so pointers from output() stay valid.
    while (!output_->reopen(&problem)) {
      if (!rest(kAgainEvery)) return;
    }
    std::cerr << "velota: sound again through " << output_->description() << std::endl;
  }
}

}  // namespace velota
