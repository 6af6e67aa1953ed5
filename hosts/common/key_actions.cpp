/*
 * Ties the game's actions to PC keys and pad buttons, and turns a host's key presses into the
 * changes the game is told of. A fixed table gives each action its name, the one key the game
 * reads for it and its defaults; a KeyMap starts as a copy of those defaults and then moves keys
 * and buttons between actions. MappedKeyboard remembers which places are held, asks its map what
 * each stands for, and reports a change only when no other held place tells the same key. The
 * answer depends on the map in use, so swapping the map also empties the held places.
 */
#include "hosts/common/key_actions.h"

#include <algorithm>

namespace velota {

namespace {

struct ActionRow {
  Action action;
  std::string_view name;
  std::string_view does;
  Key key;
  std::span<const Key> keys;
  std::span<const PadButton> buttons;
};

// The keypad's arrows and the right Alt reach the entries of the arrows and
// the Alt, as on the PC.
constexpr Key kLeftKeys[] = {Key::left, Key::keypad_4};
constexpr Key kRightKeys[] = {Key::right, Key::keypad_6};
constexpr Key kJumpKeys[] = {Key::up, Key::keypad_8};
constexpr Key kThrowKeys[] = {Key::left_alt, Key::right_alt};
constexpr Key kPauseKeys[] = {Key::p};
constexpr Key kGoOnKeys[] = {Key::space};
constexpr Key kQuitKeys[] = {Key::escape};
// The stick walks and jumps besides these, whatever they are. Back quits
// only held a second, or with a pause button (GamepadKeys).
constexpr PadButton kLeftButtons[] = {PadButton::left};
constexpr PadButton kRightButtons[] = {PadButton::right};
constexpr PadButton kJumpButtons[] = {PadButton::up, PadButton::south};
constexpr PadButton kThrowButtons[] = {PadButton::west, PadButton::east};
constexpr PadButton kPauseButtons[] = {PadButton::start};
constexpr PadButton kGoOnButtons[] = {PadButton::south};
constexpr PadButton kQuitButtons[] = {PadButton::back};

// The rows stand in the order of the Action values, since row() uses the value as an index: quit
// is 6 and so the seventh row.
constexpr ActionRow kActionRows[] = {
    {Action::left, "left", "walk left", Key::left, kLeftKeys, kLeftButtons},
    {Action::right, "right", "walk right", Key::right, kRightKeys, kRightButtons},
    {Action::jump, "jump", "jump", Key::up, kJumpKeys, kJumpButtons},
    {Action::throw_bomb, "throw", "throw a fire bomb", Key::left_alt, kThrowKeys, kThrowButtons},
    {Action::pause, "pause", "pause and resume", Key::p, kPauseKeys, kPauseButtons},
    {Action::go_on, "go-on", "go on", Key::space, kGoOnKeys, kGoOnButtons},
    {Action::quit, "quit", "quit", Key::escape, kQuitKeys, kQuitButtons},
};

constexpr Action kAllActions[] = {Action::left,  Action::right, Action::jump, Action::throw_bomb,
                                  Action::pause, Action::go_on, Action::quit};

// In the order of PadButton, whose values index it: south is 0 and gives "a". The assertion below
// checks only how many names there are, not their order.
constexpr std::string_view kButtonNames[] = {"a",
                                             "b",
                                             "x",
                                             "y",
                                             "back",
                                             "guide",
                                             "start",
                                             "leftstick",
                                             "rightstick",
                                             "leftshoulder",
                                             "rightshoulder",
                                             "dpup",
                                             "dpdown",
                                             "dpleft",
                                             "dpright"};
static_assert(std::size(kButtonNames) == kPadButtons);

const ActionRow& row(Action action) { return kActionRows[static_cast<std::size_t>(action)]; }

// The table entry a key's press sets: the last byte it sends.
int entry(Key key) { return set1_bytes(key, true).back() & 0x7F; }

// Whether two actions are read at the same time, and so may not share a key.
bool exclusive(Action a, Action b) { return a != b && a != Action::go_on && b != Action::go_on; }

// Gives the action exactly the wanted things and takes each from any other action that may not
// share it. With the default keys, giving pause the left Alt twice leaves pause with one left Alt
// and throw_bomb with the right Alt, and returns the single pair of left Alt and throw_bomb.
template <typename T>
std::vector<std::pair<T, Action>> give(std::array<std::vector<T>, KeyMap::kActions>& held,
                                       Action action, const std::vector<T>& wanted) {
  std::vector<T> mine;
  for (const T& one : wanted) {
    // A name given twice is kept once. Lists without duplicates are what let the single erase
    // below remove a thing from an action entirely.
    if (std::find(mine.begin(), mine.end(), one) == mine.end()) mine.push_back(one);
  }
  std::vector<std::pair<T, Action>> taken;
  for (const Action other : kAllActions) {
    // This also skips the action itself, so its old list is not reported as taken; it is simply
    // replaced at the end.
    if (!exclusive(action, other)) continue;
    std::vector<T>& theirs = held[static_cast<std::size_t>(other)];
    for (const T& one : mine) {
      const auto at = std::find(theirs.begin(), theirs.end(), one);
      if (at == theirs.end()) continue;
      theirs.erase(at);
      taken.emplace_back(one, other);
    }
  }
  // Moved only now, because the loop above still reads it. An empty wanted list leaves the action
  // with nothing.
  held[static_cast<std::size_t>(action)] = std::move(mine);
  return taken;
}

}  // namespace

std::span<const Action> all_actions() { return kAllActions; }

std::string_view action_name(Action action) { return row(action).name; }

std::optional<Action> action_by_name(std::string_view name) {
  for (const ActionRow& r : kActionRows) {
    if (r.name == name) return r.action;
  }
  return std::nullopt;
}

std::string_view action_does(Action action) { return row(action).does; }
Key action_key(Action action) { return row(action).key; }
std::span<const Key> default_keys(Action action) { return row(action).keys; }
std::span<const PadButton> default_buttons(Action action) { return row(action).buttons; }

std::string_view button_name(PadButton button) {
  const auto i = static_cast<std::size_t>(button);
  // PadButton::other has the value kPadButtons, one past the last name, so it gets an empty name.
  return i < kPadButtons ? kButtonNames[i] : std::string_view{};
}

std::optional<PadButton> button_by_name(std::string_view name) {
  for (std::size_t i = 0; i < kPadButtons; ++i) {
    if (kButtonNames[i] == name) return static_cast<PadButton>(i);
  }
  return std::nullopt;
}

// Asks the fixed table and not a player's map, so Up still counts as read after jump has been
// moved to W.
bool game_reads(Key key) {
  return std::any_of(std::begin(kActionRows), std::end(kActionRows),
                     [key](const ActionRow& r) { return entry(r.key) == entry(key); });
}

KeyMap::KeyMap() {
  for (const ActionRow& r : kActionRows) {
    const auto i = static_cast<std::size_t>(r.action);
    keys_[i].assign(r.keys.begin(), r.keys.end());
    buttons_[i].assign(r.buttons.begin(), r.buttons.end());
  }
}

const std::vector<Key>& KeyMap::keys(Action action) const {
  return keys_[static_cast<std::size_t>(action)];
}

const std::vector<PadButton>& KeyMap::buttons(Action action) const {
  return buttons_[static_cast<std::size_t>(action)];
}

std::vector<std::pair<Key, Action>> KeyMap::set_keys(Action action, const std::vector<Key>& keys) {
  return give(keys_, action, keys);
}

std::vector<std::pair<PadButton, Action>> KeyMap::set_buttons(
    Action action, const std::vector<PadButton>& buttons) {
  return give(buttons_, action, buttons);
}

// With the defaults, keypad 8 is told as itself, because it reaches the same entry as Up. If W
// holds jump, W is told as Up. If Space is given to jump while it still holds go-on, it is told as
// both Up and Space, in the order of the actions.
std::vector<Key> KeyMap::keys_at(Key place) const {
  std::vector<Key> told;
  for (const Action action : kAllActions) {
    const std::vector<Key>& mine = keys(action);
    if (std::find(mine.begin(), mine.end(), place) == mine.end()) continue;
    const Key key = action_key(action);
    told.push_back(entry(place) == entry(key) ? place : key);
  }
  // A key taken from its action must fall silent here. Passing Up through after jump went to W
  // would still make the game jump.
  if (told.empty() && !game_reads(place)) told.push_back(place);
  return told;
}

void MappedKeyboard::use(KeyMap map) {
  map_ = std::move(map);
  // No releases are returned for the places dropped here. A release that arrives later finds its
  // place missing and changes nothing.
  held_.clear();
}

// Leaves out the place that is changing, which is in held_ during a press and already gone during
// a release, so one test serves both directions.
bool MappedKeyboard::told_by_another(Key key, Key place) const {
  return std::any_of(held_.begin(), held_.end(), [&](Key other) {
    if (other == place) return false;
    const std::vector<Key> keys = map_.keys_at(other);
    return std::find(keys.begin(), keys.end(), key) != keys.end();
  });
}

std::vector<KeyChange> MappedKeyboard::place(Key place, bool down) {
  const auto at = std::find(held_.begin(), held_.end(), place);
  // Stops a repeated press and a release without a press alike. It also keeps the erase below from
  // being handed end().
  if (down == (at != held_.end())) return {};
  if (down) {
    held_.push_back(place);
  } else {
    held_.erase(at);
  }
  std::vector<KeyChange> changes;
  // With W and Up both holding jump, W going down tells Up down, and Up going down adds nothing.
  // Letting go of W then tells nothing, since Up is still held, and letting go of Up tells Up up.
  for (const Key key : map_.keys_at(place)) {
    if (!told_by_another(key, place)) changes.push_back({key, down});
  }
  return changes;
}

}  // namespace velota
