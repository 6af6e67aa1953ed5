// The game's actions, told once for every host: what each does, the PC key
// the game reads for it, and the keys and pad buttons that hold it unless
// the player chose others (KeyMap). The game itself only ever reads its
// scan codes: a choice of keys is carried out before a host hands a key on,
// so replays and the simulator know nothing of it.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "input/scancodes.h"

namespace velota {

enum class Action { left, right, jump, throw_bomb, pause, go_on, quit };

// A standard gamepad's buttons, named as SDL's game controllers name them.
enum class PadButton {
  south,  // A
  east,   // B
  west,   // X
  north,  // Y
  back,
  guide,
  start,
  left_stick,
  right_stick,
  left_shoulder,
  right_shoulder,
  up,
  down,
  left,
  right,
  other,
};
inline constexpr std::size_t kPadButtons = static_cast<std::size_t>(PadButton::other);

// A PC key going down or up, as a host tells the game.
struct KeyChange {
  Key key;
  bool down;
  friend bool operator==(const KeyChange&, const KeyChange&) = default;
};

// Every action, in the order above.
std::span<const Action> all_actions();
// "left", "right", "jump", "throw", "pause", "go-on", "quit".
std::string_view action_name(Action action);
std::optional<Action> action_by_name(std::string_view name);
// What it does, in a few words for people ("walk left", "go on").
std::string_view action_does(Action action);
// The PC key the game reads for it.
Key action_key(Action action);
std::span<const Key> default_keys(Action action);
std::span<const PadButton> default_buttons(Action action);

// "a", "b", "x", "y", "back", "guide", "start", "leftstick", "rightstick",
// "leftshoulder", "rightshoulder", "dpup", "dpdown", "dpleft", "dpright".
std::string_view button_name(PadButton button);
std::optional<PadButton> button_by_name(std::string_view name);

// Whether the game reads the table entry this key's bytes set: the key of
// an action, or one that reaches the same entry (the keypad's arrows, the
// right Alt).
bool game_reads(Key key);

// Which keys (by the PC key at their place) and pad buttons hold each
// action. One key or button holds at most one of the actions read in play;
// go-on is read only where the game waits for it, so it may share one with
// any (the pad's A jumps and goes on).
class KeyMap {
 public:
  KeyMap();  // the defaults

  const std::vector<Key>& keys(Action action) const;
  const std::vector<PadButton>& buttons(Action action) const;
  // The action is held by these, in place of those it had. Each one is
  // taken from any other action that may not share it: those are returned,
  // key by key, for the player to be told.
  std::vector<std::pair<Key, Action>> set_keys(Action action, const std::vector<Key>& keys);
  std::vector<std::pair<PadButton, Action>> set_buttons(Action action,
                                                        const std::vector<PadButton>& buttons);

  // The PC keys the game is told of while the key at this place is held:
  // its actions' keys (the place's own key where it reaches the same
  // entry, so the defaults send what the PC would); for a key of no action,
  // its own key, unless the game reads that (Up when jump was given W).
  std::vector<Key> keys_at(Key place) const;

  friend bool operator==(const KeyMap&, const KeyMap&) = default;

  static constexpr std::size_t kActions = 7;

 private:
  std::array<std::vector<Key>, kActions> keys_;
  std::array<std::vector<PadButton>, kActions> buttons_;
};

// The keyboard through a KeyMap: the places held, told as the PC keys they
// hold, so that two places that hold one key (W and Up, both jumping) let it
// go with the last.
class MappedKeyboard {
 public:
  explicit MappedKeyboard(KeyMap map = {}) : map_(std::move(map)) {}

  const KeyMap& map() const { return map_; }
  // Another map, for the keys pressed from now on: every place counts as
  // let go (the host has let go of every key first).
  void use(KeyMap map);
  // What the key at this place going down or up changes; nothing for a
  // repeat, or for the release of a place never seen going down.
  std::vector<KeyChange> place(Key place, bool down);
  // Every place counts as let go (the host let go of every key).
  void forget() { held_.clear(); }

 private:
  bool told_by_another(Key key, Key place) const;

  KeyMap map_;
  std::vector<Key> held_;  // places, in order of pressing
};

}  // namespace velota
