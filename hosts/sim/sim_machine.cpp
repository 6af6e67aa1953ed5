#include "hosts/sim/sim_machine.h"

#include <algorithm>
#include <utility>

#include "hosts/common/key_bytes.h"

namespace velota {

SimMachine::SimMachine() : SimMachine(Options{}) {}

SimMachine::SimMachine(const Options& options) : options_(options) {}

void SimMachine::wait(Nanoseconds deadline, WaitFor why, int key) {
  if (KeyBytes::wakes_on_keys(why) && !keyboard_.empty()) return;
  if (why != WaitFor::key) key_wait_since_.reset();
  if (deadline <= now_) return;
  if (why == WaitFor::key && !key_wait_since_) key_wait_since_ = now_;
  const Nanoseconds step = deadline - now_;
  Nanoseconds so_far = key_wait_since_ ? now_ - *key_wait_since_ : 0;
  if (why == WaitFor::key && options_.keys_only_between_frames &&
      step <= options_.max_wait - so_far) {
    // Nothing can put a key into the empty keyboard while the game waits, so
    // the game would poll again and again, a step at a time, until the
    // limit: take those steps at once.
    const Nanoseconds polls = (options_.max_wait - so_far) / step;
    now_ += polls * step;
    waited_[static_cast<int>(why)] += polls * step;
    so_far += polls * step;
  }
  if (step > options_.max_wait || so_far + step > options_.max_wait) {
    gave_up_.emplace(why, key, so_far + step);
    throw *gave_up_;
  }
  waited_[static_cast<int>(why)] += step;
  now_ = deadline;
}

std::optional<std::uint8_t> SimMachine::keyboard_byte() {
  if (keyboard_.empty()) return std::nullopt;
  const std::uint8_t byte = keyboard_.front();
  keyboard_.pop_front();
  key_wait_since_.reset();
  return byte;
}

void SimMachine::send_keyboard_bytes(std::span<const std::uint8_t> bytes) {
  keyboard_.insert(keyboard_.end(), bytes.begin(), bytes.end());
}

void SimMachine::show(const Picture& picture) {
  // Leaving the graphics modes keeps their last picture; while they last,
  // shown_ is that picture and nothing is copied twice.
  if (picture.width == 0 && shown_.width > 0) {
    std::swap(last_graphics_, shown_);
    follower_.forget();
  }
  if (!options_.keep_pictures) {
    shown_.width = picture.width;
    shown_.height = picture.height;
    if (observer_) observer_(shown_);
    return;
  }
  // A picture that follows the one kept differs from it only in the rows it names.
  if (follower_.follows(picture)) {
    // Runs of changed rows, each copied at once.
    const auto stride = static_cast<std::size_t>(picture.width);
    const std::span<const bool> changed = picture.changed_rows;
    for (std::size_t row = 0; row < changed.size();) {
      if (!changed[row]) {
        ++row;
        continue;
      }
      const std::size_t first = row;
      while (row < changed.size() && changed[row]) ++row;
      std::copy(picture.pixels.begin() + static_cast<std::ptrdiff_t>(first * stride),
                picture.pixels.begin() + static_cast<std::ptrdiff_t>(row * stride),
                shown_.pixels.begin() + static_cast<std::ptrdiff_t>(first * stride));
    }
  } else {
    shown_.width = picture.width;
    shown_.height = picture.height;
    shown_.pixels.assign(picture.pixels.begin(), picture.pixels.end());
  }
  follower_.taken(picture);
  shown_.palette.assign(picture.palette.begin(), picture.palette.end());
  if (observer_) observer_(shown_);
}

void SimMachine::speaker(std::span<const SpeakerChange> changes) {
  if (options_.keep_speaker_schedule) replace_from_first(schedule_, changes);
}

void SimMachine::write_output(std::string_view bytes) {
  output_.append(bytes);
  if (sink_) sink_(bytes);
}

}  // namespace velota
