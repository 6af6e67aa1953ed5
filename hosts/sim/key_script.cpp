/*
 * Turns the text of a key script into key bytes frame by frame. Parsing cuts each line into words,
 * keeps one entry per distinct word and records a hold that points to that entry by index. The
 * feed then turns every hold into a start and an end, sorts these by frame, and counts how many
 * lines hold each key as the frames advance. Only a key whose count moves between zero and above
 * zero between two calls yields bytes. The feed carries its position and counts from call to call,
 * whereas held_at works from the holds alone and takes frames in any order.
 */
#include "hosts/sim/key_script.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <utility>

#include "hosts/sim/bad_input.h"
#include "hosts/sim/frame_set.h"
#include "input/scancodes.h"

namespace velota::sim {

namespace {

// Keeps named keys clear of scan codes, so a name and a number count as separate keys even where
// they send the same bytes.
constexpr int kNamedKeyIds = 1000;

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The words are views into the line, so they hold only as long as the script's text does.
std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    const std::size_t start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

}  // namespace

ScriptKey parse_script_key(std::string_view word) {
  ScriptKey key;
  key.name = lower(word);
  // A leading digit settles that the word is a scan code. "5x" is therefore refused by the range
  // check, as parse_count gives -1, and is never looked up as a name.
  if (!word.empty() && std::isdigit(static_cast<unsigned char>(word[0]))) {
    const int code = parse_count(word);
    if (code < 1 || code > 127) {
      throw BadInput("scan code '" + std::string(word) + "' is not in 1..127");
    }
    key.id = code;
    key.press = {static_cast<std::uint8_t>(code)};
    // The release is the make code with its high bit set: 57 (0x39) goes up as 0xB9.
    key.release = {static_cast<std::uint8_t>(code | 0x80)};
    return key;
  }
  const std::optional<Key> named = key_by_name(word);
  if (!named) throw BadInput("unknown key '" + std::string(word) + "'");
  key.id = kNamedKeyIds + static_cast<int>(*named);
  key.press = set1_bytes(*named, true);
  key.release = set1_bytes(*named, false);
  return key;
}

KeyScript KeyScript::parse(std::string_view text, std::string_view source) {
  KeyScript script;
  std::unordered_map<std::string, std::uint32_t> known;  // a word in lower case: its key
  int line_number = 0;
  std::size_t start = 0;
  // A text that ends in a line end gets one more, empty pass, which is skipped as blank.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++line_number;
    line = line.substr(0, line.find('#'));
    const std::vector<std::string_view> words = words_of(line);
    if (words.empty()) continue;
    try {
      const FrameRange range = parse_frame_range(words[0]);
      if (words.size() == 1) throw BadInput("no keys after the frames");
      for (std::size_t i = 1; i < words.size(); ++i) {
        // The index is taken before the key is appended, so it is the place the new key will have.
        // "ESC" and "esc" share one entry.
        const auto [entry, added] =
            known.try_emplace(lower(words[i]), static_cast<std::uint32_t>(script.keys_.size()));
        if (added) script.keys_.push_back(parse_script_key(words[i]));
        script.holds_.push_back({range.first, range.last, entry->second});
      }
      ++script.line_count_;
    } catch (const BadInput& bad) {
      throw BadInput(std::string(source) + ":" + std::to_string(line_number) + ": " + bad.what());
    }
  }
  return script;
}

std::vector<ScriptKey> KeyScript::held_at(int frame) const {
  std::vector<ScriptKey> held;
  for (const KeyHold& hold : holds_) {
    if (frame < hold.first || frame > hold.last) continue;
    const ScriptKey& key = keys_[hold.key];
    // Compared by id, not by index, since two different words may stand for one key.
    const bool known =
        std::any_of(held.begin(), held.end(), [&](const ScriptKey& k) { return k.id == key.id; });
    if (!known) held.push_back(key);
  }
  std::sort(held.begin(), held.end(),
            [](const ScriptKey& a, const ScriptKey& b) { return a.id < b.id; });
  return held;
}

KeyFeed::KeyFeed(const KeyScript& script) {
  changes_.reserve(2 * script.holds().size());
  for (const KeyHold& hold : script.holds()) {
    const ScriptKey* key = &script.keys()[hold.key];
    changes_.push_back({hold.first, +1, key});
    // The end falls on the frame after the last: "3-5 space" gives +1 at frame 3 and -1 at frame
    // 6.
    changes_.push_back({hold.last + 1, -1, key});
  }
  std::stable_sort(changes_.begin(), changes_.end(),
                   [](const Change& a, const Change& b) { return a.frame < b.frame; });
}

std::vector<std::uint8_t> KeyFeed::bytes_for(int frame) {
  if (next_ == changes_.size() || changes_[next_].frame > frame) return {};
  // All changes due are summed before anything is compared. With "1-5 up" and "6-9 up", frame 6
  // takes one off and adds one, so the key stays down and no bytes are sent.
  for (; next_ < changes_.size() && changes_[next_].frame <= frame; ++next_) {
    const Change& change = changes_[next_];
    auto it = std::find_if(counts_.begin(), counts_.end(),
                           [&](const auto& entry) { return entry.first->id == change.key->id; });
    // Entries stay at a count of zero, because key_of still needs the key to find its release
    // bytes.
    if (it == counts_.end()) it = counts_.insert(counts_.end(), {change.key, 0});
    it->second += change.delta;
  }
  std::vector<int> now_held;
  for (const auto& [key, count] : counts_) {
    if (count > 0) now_held.push_back(key->id);
  }
  std::sort(now_held.begin(), now_held.end());

  std::vector<std::uint8_t> bytes;
  auto key_of = [&](int id) {
    return std::find_if(counts_.begin(), counts_.end(),
                        [id](const auto& entry) { return entry.first->id == id; })
        ->first;
  };
  // Both lists must be sorted for the binary searches, and held_ must keep the earlier frame's
  // keys until both loops are done.
  for (int id : held_) {
    if (!std::binary_search(now_held.begin(), now_held.end(), id)) {
      const std::vector<std::uint8_t>& release = key_of(id)->release;
      bytes.insert(bytes.end(), release.begin(), release.end());
    }
  }
  for (int id : now_held) {
    if (!std::binary_search(held_.begin(), held_.end(), id)) {
      const std::vector<std::uint8_t>& press = key_of(id)->press;
      bytes.insert(bytes.end(), press.begin(), press.end());
    }
  }
  held_ = std::move(now_held);
  return bytes;
}

}  // namespace velota::sim
