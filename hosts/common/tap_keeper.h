// The keyboard's bytes (scan code set 1) on their way to the game, with
// short taps kept. The game reads its key table once a frame, so a key let
// go before the next read would never reach it: a key's release is held
// back until the game has read that key's entry at least once since the
// press. A key held longer than a frame is not delayed at all. Losing the
// focus lets go of everything at once, held back or not.
//
// One byte sequence of a key stays whole: E0 xx, E1 xx yy, or a lone byte.
// Sequences of other keys pass a release held back; those of the same key
// keep their order behind it. A key tapped again while its release is held
// back cancels that release and the new press: the game sees the key down
// either way, and nothing piles up for keys the game never reads.
//
// A wait for one key (the story after a lost game, the pause) reads no
// other: a tap of another key made before or during it is not kept for the
// part of the game after it, where it would act late (an Escape tapped at
// the story would end the next game). From the wait's start until the game
// reads the awaited key down, other keys' releases are not held back. A tap
// of the awaited key counts for the wait only if it came after the game's
// last read of any entry: an older one (Space tapped in play, which never
// reads Space) is let go at the wait's start, as on the PC, where it would
// be over by then. A key still held at the wait's start counts.
//
// Not thread-safe: the host's key queue holds it under its lock.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>

namespace velota {

class TapKeeper {
 public:
  // Bytes as the keyboard sends them; a sequence may be split between calls.
  void push(std::span<const std::uint8_t> bytes);
  // Every release held back may go now, and so may these bytes (the
  // releases of the keys still down, when the window lost the focus).
  void let_go(std::span<const std::uint8_t> bytes);
  // The game read the table entry of this scan code.
  void entry_read(int code);
  // The game waits until this key is down, reading no other entry.
  void key_wait(int code);

  // The next byte the game may have, if any.
  std::optional<std::uint8_t> pop();
  // Whether pop() would give a byte.
  bool ready() const;
  // Sequences waiting, held back or not (at most a few per key).
  std::size_t waiting() const { return sequences_.size(); }

 private:
  struct Sequence {
    std::array<std::uint8_t, 3> bytes{};
    std::uint8_t size = 0;
    int entry = -1;  // the table entry it sets or clears; -1 for E1 sequences
    bool release = false;
    bool may_hold = true;
  };

  void add(std::span<const std::uint8_t> bytes, bool may_hold);
  void queue(const Sequence& sequence);
  // Whether this queued release waits for the game to read its key.
  bool held_back(std::deque<Sequence>::const_iterator release) const;
  // The first sequence that may go now, if any.
  std::optional<std::size_t> next_free() const;

  static constexpr int kEntries = 128;
  std::deque<Sequence> sequences_;
  Sequence partial_;  // a sequence whose bytes have not all come yet
  std::size_t partial_wanted_ = 0;
  std::deque<std::uint8_t> out_;  // bytes of a sequence on its way out
  std::bitset<kEntries> unread_;  // pressed, delivered, not read since
  std::bitset<kEntries> down_;    // down as delivered
  std::bitset<kEntries> fresh_;   // pressed since the game last read any entry
  int awaited_ = -1;              // the key of a wait under way, or -1
};

}  // namespace velota
