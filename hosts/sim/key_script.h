// Key scripts: which keys are held in which frames. Each line is
// "A[-B] KEY..." (frames A to B, counted from 1, hold these keys); '#' starts
// a comment, blank lines are ignored, and lines that overlap hold the union
// of their keys. A KEY is a key name ("esc", "p", "alt", "space", "up",
// "left", "right", or any other name key_by_name knows) or a decimal scan
// code 1..127, sent as that make code without a prefix.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velota::sim {

// One key as a script names it, with the set-1 bytes it sends.
struct ScriptKey {
  int id = 0;        // orders and tells keys apart: a scan code, or 1000 + a Key
  std::string name;  // as the script wrote it, in lower case
  std::vector<std::uint8_t> press;
  std::vector<std::uint8_t> release;
};

// One key of one line, held over frames first to last; `key` indexes
// KeyScript::keys(). A script of a million lines is a million of these,
// twelve bytes each, beside its few distinct keys.
struct KeyHold {
  int first = 1;
  int last = 1;
  std::uint32_t key = 0;
};

// Throws BadInput naming the word that is not a key.
ScriptKey parse_script_key(std::string_view word);

// A key script is read whole before the run, so it has a limit, as the
// data files have: a script of a million frames that changes keys every
// frame takes about 16 bytes a frame.
inline constexpr std::size_t kMostKeyScriptBytes = 16u << 20;

// The text of a key script: a regular file, or a pipe or FIFO read until
// its writer closes it (a FIFO that nothing writes to is refused rather
// than waited for), of at most kMostKeyScriptBytes. Throws FileFailure
// naming the path and what is wrong.
std::string read_key_script_text(const std::filesystem::path& path);

class KeyScript {
 public:
  KeyScript() = default;
  // Throws BadInput "<source>:<line>: ..." for a line it cannot use.
  static KeyScript parse(std::string_view text, std::string_view source);

  // Every word the script names a key with, each once.
  const std::vector<ScriptKey>& keys() const { return keys_; }
  // Each key of each line, in the script's order.
  const std::vector<KeyHold>& holds() const { return holds_; }
  // Lines that hold keys (not blank, not only a comment).
  int line_count() const { return line_count_; }
  // The keys held during `frame`, by id, each once.
  std::vector<ScriptKey> held_at(int frame) const;

 private:
  std::vector<ScriptKey> keys_;
  std::vector<KeyHold> holds_;
  int line_count_ = 0;
};

// Plays a script frame by frame: the bytes a keyboard sends to go from the
// keys held in the frame before to those of this one (releases first, then
// presses). Frames must come in increasing order; the script must outlive
// the feed.
class KeyFeed {
 public:
  explicit KeyFeed(const KeyScript& script);

  std::vector<std::uint8_t> bytes_for(int frame);

 private:
  struct Change {
    int frame;
    int delta;  // +1 from a line's first frame, -1 after its last
    const ScriptKey* key;
  };
  std::vector<Change> changes_;  // sorted by frame
  std::size_t next_ = 0;
  std::vector<std::pair<const ScriptKey*, int>> counts_;  // lines holding each key
  std::vector<int> held_;                                 // ids held now, sorted
};

}  // namespace velota::sim
