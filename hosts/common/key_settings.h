// The choice of keys as text, the same on every host: "key.ACTION = KEY[,
// KEY]" and "pad.ACTION = BUTTON[, BUTTON]" lines, ACTION one of left right
// jump throw pause go-on quit, with each host's own names for its keys (the
// desktop SDL's, the page KeyboardEvent.code) and SDL's names for the pad's
// buttons.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/common/key_actions.h"

namespace velota {

// A host's names: a key's place by its name (none when it cannot be taken,
// with the words that say why: the unknown name quoted, a key the host
// keeps), a place's name, and the same for the pad's buttons.
struct KeyNames {
  std::function<std::optional<Key>(std::string_view name, std::string* why)> key;
  std::function<std::string(Key key)> key_name;
  std::function<std::optional<PadButton>(std::string_view name, std::string* why)> button;
  std::function<std::string(PadButton button)> button_name;
};

// Whether `name` is a key or pad setting: "key." or "pad." and an action.
bool is_key_setting(std::string_view name);

// Takes one key or pad setting into `map`, every name of `value` that can be
// taken. Returns what the player should be told, one line each: a name
// skipped and why, a key or button taken from another action (unless
// `set_later` says a later line gives that action its own: the lines of
// key_settings_text read back say nothing).
std::vector<std::string> take_key_setting(
    KeyMap& map, std::string_view name, std::string_view value, const KeyNames& names,
    const std::function<bool(std::string_view setting)>& set_later = nullptr);

// The names of a value, split at its commas (a lone "," names the comma key).
std::vector<std::string_view> value_names(std::string_view value);

// The whole map as lines that take_key_setting reads back to the same map.
std::string key_settings_text(const KeyMap& map, const KeyNames& names);

}  // namespace velota
