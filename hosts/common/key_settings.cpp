/*
 * Reads and writes a KeyMap as lines of text. A setting's name is split into its kind and action,
 * its value into names, and the host's KeyNames turn those names into keys or buttons before the
 * map is changed. Keys and buttons share the same templates, which differ only in the callbacks
 * they are given. What could not be taken, or was taken from another action, comes back as notes
 * for the player. Writing puts out a line for every action, even an empty one, so that reading the
 * text back replaces the defaults.
 */
#include "hosts/common/key_settings.h"

namespace velota {

namespace {

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

struct Setting {
  bool pad;
  Action action;
};

std::optional<Setting> setting(std::string_view name) {
  const bool pad = name.starts_with("pad.");
  if (!pad && !name.starts_with("key.")) return std::nullopt;
  // Both prefixes are four characters long, so one cut serves either: "pad.jump" leaves "jump".
  const std::optional<Action> action = action_by_name(name.substr(4));
  if (!action) return std::nullopt;
  return Setting{pad, *action};
}

template <typename T>
std::string joined(const std::vector<T>& things, const std::function<std::string(T)>& name) {
  std::string text;
  for (const T& thing : things) {
    // The separator still works beside the comma key: a key named Left and one named "," give
    // "Left, ,", which value_names splits into the same two.
    if (!text.empty()) text += ", ";
    text += name(thing);
  }
  return text;
}

std::string line(std::string_view kind, Action action, const std::string& value) {
  std::string text = std::string(kind) + std::string(action_name(action)) + " =";
  // An action without keys ends at the equals sign. Read back, that is a value with no names,
  // which leaves the action empty again.
  if (!value.empty()) text += " " + value;
  return text + "\n";
}

// Takes the names that can be taken for the action; a line of names none
// of which can be changes nothing, and one with none at all leaves the
// action without any, as asked.
template <typename T>
std::vector<std::string> take_names(
    const std::vector<std::string_view>& given,
    const std::function<std::optional<T>(std::string_view, std::string*)>& by_name,
    const std::function<std::string(T)>& name_of, Action action,
    const std::function<std::vector<std::pair<T, Action>>(const std::vector<T>&)>& give,
    std::string_view what, const std::function<bool(Action from)>& quiet) {
  std::vector<std::string> notes;
  std::vector<T> taken;
  for (const std::string_view one : given) {
    std::string why;
    if (const std::optional<T> thing = by_name(one, &why)) {
      taken.push_back(*thing);
    } else {
      notes.push_back(why);
    }
  }
  const std::string doing(action_name(action));
  // Returns before give is called, so a line of nothing but unknown names cannot clear the action.
  if (taken.empty() && !given.empty()) {
    notes.push_back(doing + " keeps its " + std::string(what));
    return notes;
  }
  // The map changes in this call. A quiet action loses its key just the same; only the note is
  // left out.
  for (const auto& [thing, from] : give(taken)) {
    if (quiet(from)) continue;
    notes.push_back(name_of(thing) + " moves from " + std::string(action_name(from)) + " to " +
                    doing);
  }
  return notes;
}

}  // namespace

bool is_key_setting(std::string_view name) { return setting(name).has_value(); }

// The names are views into the value, which must outlive them. "a,,b" gives a and b, since a comma
// followed by a name is only an empty item, while ", , a" gives the comma key and a.
std::vector<std::string_view> value_names(std::string_view value) {
  std::vector<std::string_view> names;
  std::size_t at = 0;
  while (at < value.size()) {
    const std::size_t start = value.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    const std::size_t next = value.find_first_not_of(" \t", start + 1);
    if (value[start] == ',' && (next == std::string_view::npos || value[next] == ',')) {
      // A comma standing alone among the separators is the comma key.
      names.push_back(value.substr(start, 1));
      // Steps over the comma that separates this key from the next name, so that it is not read as
      // a second comma key.
      at = next == std::string_view::npos ? value.size() : next + 1;
      continue;
    }
    const std::size_t comma = value.find(',', start);
    const std::string_view name = trimmed(value.substr(start, comma - start));
    if (!name.empty()) names.push_back(name);
    at = comma == std::string_view::npos ? value.size() : comma + 1;
  }
  return names;
}

std::vector<std::string> take_key_setting(
    KeyMap& map, std::string_view name, std::string_view value, const KeyNames& names,
    const std::function<bool(std::string_view setting)>& set_later) {
  const std::optional<Setting> which = setting(name);
  if (!which) return {"not a key setting"};
  const Action action = which->action;
  // Keeps the prefix with its dot, so that set_later is asked about a line of the same kind, such
  // as "key.throw" for a key taken from throw_bomb.
  const std::string kind(name.substr(0, 4));
  const auto quiet = [&](Action from) {
    return set_later && set_later(kind + std::string(action_name(from)));
  };
  if (which->pad) {
    return take_names<PadButton>(
        value_names(value), names.button, names.button_name, action,
        [&](const std::vector<PadButton>& buttons) { return map.set_buttons(action, buttons); },
        "buttons", quiet);
  }
  return take_names<Key>(
      value_names(value), names.key, names.key_name, action,
      [&](const std::vector<Key>& keys) { return map.set_keys(action, keys); }, "keys", quiet);
}

// While the lines are read back, an early one may take a default key from an action whose own line
// follows. That later line sets the action right, and set_later is there to silence the note.
std::string key_settings_text(const KeyMap& map, const KeyNames& names) {
  std::string text;
  for (const Action action : all_actions()) {
    text += line("key.", action, joined<Key>(map.keys(action), names.key_name));
  }
  for (const Action action : all_actions()) {
    text += line("pad.", action, joined<PadButton>(map.buttons(action), names.button_name));
  }
  return text;
}

}  // namespace velota
