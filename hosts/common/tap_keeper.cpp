#include "hosts/common/tap_keeper.h"

#include <algorithm>
#include <bitset>

namespace velota {

namespace {

constexpr std::uint8_t kExtended = 0xE0;
constexpr std::uint8_t kPausePrefix = 0xE1;
constexpr std::uint8_t kReleaseBit = 0x80;

}  // namespace

void TapKeeper::push(std::span<const std::uint8_t> bytes) { add(bytes, true); }

void TapKeeper::let_go(std::span<const std::uint8_t> bytes) {
  for (Sequence& sequence : sequences_) sequence.may_hold = false;
  partial_.may_hold = false;
  add(bytes, false);
}

void TapKeeper::entry_read(int code) {
  if (code < 0 || code >= kEntries) return;
  const auto entry = static_cast<std::size_t>(code);
  // The wait is over once its key is read down, or another key is read.
  if (awaited_ >= 0 && (code != awaited_ || down_.test(entry))) awaited_ = -1;
  unread_.reset(entry);
  fresh_.reset();
}

void TapKeeper::key_wait(int code) {
  if (code < 0 || code >= kEntries) return;
  awaited_ = code;
  const auto entry = static_cast<std::size_t>(code);
  // A tap of the awaited key counts for the wait if it came after the game's
  // last reads; an older one would be over by now on the PC, and the game
  // may not have read that key for minutes (Space in play). A key still
  // held is down either way.
  const bool released = std::any_of(sequences_.cbegin(), sequences_.cend(), [&](const Sequence& s) {
    return s.entry == code && s.release;
  });
  const bool keep = unread_.test(entry) && (fresh_.test(entry) || !released);
  unread_.reset();
  if (keep) unread_.set(entry);
}

void TapKeeper::add(std::span<const std::uint8_t> bytes, bool may_hold) {
  for (const std::uint8_t byte : bytes) {
    if (partial_.size == 0) {
      partial_ = Sequence{};
      partial_.may_hold = may_hold;
      partial_wanted_ = byte == kExtended ? 2 : byte == kPausePrefix ? 3 : 1;
    }
    partial_.bytes[partial_.size++] = byte;
    if (partial_.size < partial_wanted_) continue;
    if (partial_.bytes[0] == kPausePrefix) {
      partial_.entry = -1;  // Pause: a press that is never released
    } else {
      const std::uint8_t last = partial_.bytes[partial_.size - 1];
      partial_.entry = last & ~kReleaseBit;
      partial_.release = (last & kReleaseBit) != 0;
    }
    queue(partial_);
    partial_.size = 0;
  }
}

void TapKeeper::queue(const Sequence& sequence) {
  if (sequence.entry >= 0 && !sequence.release) {
    // Pressed again while the last release is held back: the game never
    // sees the key up in between, so both go. A release merely not taken
    // yet (the game read the key, then counted the pause's half second
    // without reading the keyboard) is not held back: the new tap is one
    // the game has not seen, and it stays.
    const auto last_of_key =
        std::find_if(sequences_.rbegin(), sequences_.rend(),
                     [&](const Sequence& s) { return s.entry == sequence.entry; });
    if (last_of_key != sequences_.rend() && last_of_key->release && last_of_key->may_hold &&
        held_back(last_of_key.base() - 1)) {
      sequences_.erase(std::next(last_of_key).base());
      fresh_.set(static_cast<std::size_t>(sequence.entry));  // down again, as if delivered now
      return;
    }
  }
  sequences_.push_back(sequence);
}

bool TapKeeper::held_back(std::deque<Sequence>::const_iterator release) const {
  const auto entry = static_cast<std::size_t>(release->entry);
  // Its press is either taken and not read since, or still waiting itself.
  return unread_.test(entry) || std::any_of(sequences_.cbegin(), release, [&](const Sequence& s) {
           return s.entry == release->entry && !s.release;
         });
}

std::optional<std::size_t> TapKeeper::next_free() const {
  std::bitset<kEntries> blocked;
  for (std::size_t i = 0; i < sequences_.size(); ++i) {
    const Sequence& s = sequences_[i];
    if (s.entry < 0) return i;
    const auto entry = static_cast<std::size_t>(s.entry);
    const bool held_back = s.release && s.may_hold && unread_.test(entry);
    if (!blocked.test(entry) && !held_back) return i;
    blocked.set(entry);
  }
  return std::nullopt;
}

std::optional<std::uint8_t> TapKeeper::pop() {
  if (out_.empty()) {
    const std::optional<std::size_t> free = next_free();
    if (!free) return std::nullopt;
    const auto at = sequences_.begin() + static_cast<std::ptrdiff_t>(*free);
    const Sequence s = *at;
    sequences_.erase(at);
    out_.insert(out_.end(), s.bytes.begin(), s.bytes.begin() + s.size);
    if (s.entry >= 0) {
      const auto entry = static_cast<std::size_t>(s.entry);
      down_.set(entry, !s.release);
      fresh_.set(entry, !s.release);
      if (s.release) {
        unread_.reset(entry);
      } else if (awaited_ < 0 || s.entry == awaited_) {
        unread_.set(entry);
      }
    }
  }
  const std::uint8_t byte = out_.front();
  out_.pop_front();
  return byte;
}

bool TapKeeper::ready() const { return !out_.empty() || next_free().has_value(); }

}  // namespace velota
