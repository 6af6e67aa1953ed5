// Parses an input as a velota-sim key script and plays it. What must hold
// whatever the bytes: a script is taken or refused with one BadInput naming
// the source and a line of it; a taken one holds only frames from 1 on and
// keys it knows; and the bytes its feed sends at each change are exactly
// the releases, then the presses, that turn the keys held before into those
// held_at() names, so that every key goes down before it goes up.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/sim/bad_input.h"
#include "hosts/sim/key_script.h"

namespace {

void check(bool holds) {
  if (!holds) __builtin_trap();
}

constexpr std::size_t kMostFramesPlayed = 512;

std::vector<int> ids_of(const std::vector<velota::sim::ScriptKey>& keys) {
  std::vector<int> ids;
  for (const auto& key : keys) ids.push_back(key.id);
  return ids;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using velota::sim::KeyFeed;
  using velota::sim::KeyScript;
  using velota::sim::ScriptKey;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t lines = 1;
  for (const char c : text) lines += c == '\n' ? 1 : 0;

  KeyScript script;
  try {
    script = KeyScript::parse(text, "keys");
  } catch (const velota::sim::BadInput& bad) {
    const std::string_view message = bad.what();
    check(message.starts_with("keys:"));
    const std::size_t colon = message.find(':', 5);
    check(colon != std::string_view::npos && colon > 5);
    const std::string number(message.substr(5, colon - 5));
    check(number.find_first_not_of("0123456789") == std::string::npos);
    check(std::stoul(number) >= 1 && std::stoul(number) <= lines);
    return 0;
  }
  check(static_cast<std::size_t>(script.line_count()) <= lines);
  std::vector<int> frames;
  for (const auto& hold : script.holds()) {
    check(hold.first >= 1 && hold.first <= hold.last);
    check(hold.key < script.keys().size());
    frames.push_back(hold.first);
    if (hold.last < 2147483647) frames.push_back(hold.last + 1);
  }
  for (const ScriptKey& key : script.keys()) {
    check(!key.press.empty() && !key.release.empty());
  }
  std::sort(frames.begin(), frames.end());
  frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
  if (frames.size() > kMostFramesPlayed) frames.resize(kMostFramesPlayed);

  KeyFeed feed(script);
  std::vector<ScriptKey> before;
  for (const int frame : frames) {
    check(feed.bytes_for(frame - 1).empty());  // nothing changes between the changes
    const std::vector<ScriptKey> now = script.held_at(frame);
    const std::vector<int> ids = ids_of(now);
    check(std::is_sorted(ids.begin(), ids.end()));
    check(std::adjacent_find(ids.begin(), ids.end()) == ids.end());
    std::vector<std::uint8_t> expected;
    for (const ScriptKey& key : before) {
      if (!std::binary_search(ids.begin(), ids.end(), key.id)) {
        expected.insert(expected.end(), key.release.begin(), key.release.end());
      }
    }
    const std::vector<int> before_ids = ids_of(before);
    for (const ScriptKey& key : now) {
      if (!std::binary_search(before_ids.begin(), before_ids.end(), key.id)) {
        expected.insert(expected.end(), key.press.begin(), key.press.end());
      }
    }
    check(feed.bytes_for(frame) == expected);
    before = now;
  }
  return 0;
}
