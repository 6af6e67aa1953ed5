/*
 * Turns pad events into key changes by comparing states: button and axis store what the pad
 * reports, then update works out which keys that should hold and returns only the differences from
 * held_. The quit hold is kept apart in quit_since_ and quit_sent_, started in button and checked
 * in update on events and ticks alike.
 */
#include "hosts/common/gamepad_keys.h"

#include <algorithm>
#include <array>

namespace velota {

namespace {

constexpr std::size_t bit(PadButton b) { return static_cast<std::size_t>(b); }

}  // namespace

GamepadKeys::Output GamepadKeys::button(PadButton button, bool down, Nanoseconds now) {
  if (button == PadButton::other) return {};
  // Read before the button is stored, so that the first quit button down starts the hold and the
  // last one up ends it; another joining in between does not restart the time.
  const bool quitting = any_down(Action::quit);
  buttons_.set(bit(button), down);
  if (any_down(Action::quit) != quitting) {
    quit_since_ = quitting ? std::nullopt : std::optional(now);
    quit_sent_ = false;
  }
  return update(now);
}

bool GamepadKeys::any_down(Action action) const {
  const std::vector<PadButton>& mine = map_.buttons(action);
  return std::any_of(mine.begin(), mine.end(),
                     [this](PadButton b) { return buttons_.test(bit(b)); });
}

GamepadKeys::Output GamepadKeys::axis(PadAxis axis, int value, Nanoseconds now) {
  if (axis == PadAxis::left_x) stick_x_ = value;
  if (axis == PadAxis::left_y) stick_y_ = value;
  if (axis == PadAxis::other) return {};
  return update(now);
}

GamepadKeys::Output GamepadKeys::tick(Nanoseconds now) { return update(now); }

std::optional<Nanoseconds> GamepadKeys::next_tick() const {
  // A quit button pressed at 5 s gives 6 s here, and nothing once the quit has been sent.
  if (!quit_since_ || quit_sent_) return std::nullopt;
  return *quit_since_ + kQuitHold;
}

std::vector<GamepadKeys::Change> GamepadKeys::release_all() {
  std::vector<Change> changes;
  for (const Key key : held_) changes.push_back({key, false});
  held_.clear();
  buttons_.reset();
  stick_x_ = stick_y_ = 0;
  quit_since_.reset();
  quit_sent_ = false;
  return changes;
}

GamepadKeys::Output GamepadKeys::update(Nanoseconds now) {
  const bool quitting = any_down(Action::quit);
  const bool pausing = any_down(Action::pause);
  Output out;
  // quit_sent_ limits one hold to one quit, however many events arrive while the button stays
  // down.
  if (quitting && !quit_sent_ && (pausing || (quit_since_ && now - *quit_since_ >= kQuitHold))) {
    out.quit = true;
    quit_sent_ = true;
  }
  // What the controls hold now, in a fixed order.
  const std::array<std::pair<Key, bool>, 6> wanted = {{
      {action_key(Action::left), any_down(Action::left) || stick_x_ <= -kDeadZone},
      {action_key(Action::right), any_down(Action::right) || stick_x_ >= kDeadZone},
      {action_key(Action::jump), any_down(Action::jump) || stick_y_ <= -kDeadZone},
      {action_key(Action::go_on), any_down(Action::go_on)},
      {action_key(Action::throw_bomb), any_down(Action::throw_bomb)},
      {action_key(Action::pause), pausing && !quitting},
  }};
  // Several controls can want one key: with d-pad and stick both left, letting go of one sends
  // nothing.
  for (const auto& [key, down] : wanted) {
    const auto at = std::find(held_.begin(), held_.end(), key);
    const bool held = at != held_.end();
    if (down && !held) {
      held_.push_back(key);
      out.changes.push_back({key, true});
    } else if (!down && held) {
      held_.erase(at);
      out.changes.push_back({key, false});
    }
  }
  return out;
}

}  // namespace velota
