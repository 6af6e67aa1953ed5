/*
 * Turns pad events into key changes by comparing what the controls ask for with what was last
 * reported. Events merely record the state of buttons, stick and Back; update() then derives the
 * wanted keys and emits the differences, so repeated events yield no repeated changes. The quit
 * request rests on the time Back went down and is sent once per hold.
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
  if (button == PadButton::back) back_since_ = down ? std::optional(now) : std::nullopt;
  // Letting go of Back arms the quit request again for the next hold.
  if (button == PadButton::back && !down) quit_sent_ = false;
  buttons_.set(bit(button), down);
  return update(now);
}

GamepadKeys::Output GamepadKeys::axis(PadAxis axis, int value, Nanoseconds now) {
  if (axis == PadAxis::left_x) stick_x_ = value;
  if (axis == PadAxis::left_y) stick_y_ = value;
  if (axis == PadAxis::other) return {};
  return update(now);
}

GamepadKeys::Output GamepadKeys::tick(Nanoseconds now) { return update(now); }

std::optional<Nanoseconds> GamepadKeys::next_tick() const {
  // Once quit is sent, or with Back up, no timer is needed. Back pressed at 2 s asks for a tick at
  // 3 s.
  if (!back_since_ || quit_sent_) return std::nullopt;
  return *back_since_ + kQuitHold;
}

std::vector<GamepadKeys::Change> GamepadKeys::release_all() {
  std::vector<Change> changes;
  for (const Key key : held_) changes.push_back({key, false});
  // Recorded state is cleared along with the keys, or the next update would press them again from
  // stale buttons.
  held_.clear();
  buttons_.reset();
  stick_x_ = stick_y_ = 0;
  back_since_.reset();
  quit_sent_ = false;
  return changes;
}

GamepadKeys::Output GamepadKeys::update(Nanoseconds now) {
  const auto on = [this](PadButton b) { return buttons_.test(bit(b)); };
  const bool back = on(PadButton::back);
  Output out;
  if (back && !quit_sent_ &&
      (on(PadButton::start) || (back_since_ && now - *back_since_ >= kQuitHold))) {
    out.quit = true;
    quit_sent_ = true;
  }
  // What the controls hold now, in a fixed order.
  const std::array<std::pair<Key, bool>, 6> wanted = {{
      {Key::left, on(PadButton::left) || stick_x_ <= -kDeadZone},
      {Key::right, on(PadButton::right) || stick_x_ >= kDeadZone},
      {Key::up, on(PadButton::up) || stick_y_ <= -kDeadZone || on(PadButton::south)},
      {Key::space, on(PadButton::south)},
      {Key::left_alt, on(PadButton::west) || on(PadButton::east)},
      {Key::p, on(PadButton::start) && !back},
  }};
  // One key may have several controls: with south and the d-pad's up both down, releasing either
  // leaves Key::up held.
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
