/*
 * Turns SDL controller events into key bytes. An event finds its pad by instance id, the pad's
 * GamepadKeys makes key changes of it, and HeldKeys, shared by the pads under a source number
 * each, gives the bytes that are appended to the caller's Effect. Changes that come with time
 * alone go the same way through tick(), which next_tick() lets the caller schedule.
 */
#include "hosts/desktop/gamepads.h"

#include <algorithm>

namespace velota {

namespace {

PadAxis pad_axis(Uint8 axis) {
  if (axis == SDL_CONTROLLER_AXIS_LEFTX) return PadAxis::left_x;
  if (axis == SDL_CONTROLLER_AXIS_LEFTY) return PadAxis::left_y;
  return PadAxis::other;
}

}  // namespace

PadButton pad_button(SDL_GameControllerButton button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      return PadButton::south;
    case SDL_CONTROLLER_BUTTON_B:
      return PadButton::east;
    case SDL_CONTROLLER_BUTTON_X:
      return PadButton::west;
    case SDL_CONTROLLER_BUTTON_Y:
      return PadButton::north;
    case SDL_CONTROLLER_BUTTON_BACK:
      return PadButton::back;
    case SDL_CONTROLLER_BUTTON_GUIDE:
      return PadButton::guide;
    case SDL_CONTROLLER_BUTTON_START:
      return PadButton::start;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
      return PadButton::left_stick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
      return PadButton::right_stick;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return PadButton::left_shoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return PadButton::right_shoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return PadButton::up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return PadButton::down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return PadButton::left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return PadButton::right;
    default:
      return PadButton::other;
  }
}

Gamepads::~Gamepads() {
  for (const auto& pad : pads_) SDL_GameControllerClose(pad->controller);
}

// Null for an id with no open pad, whose events are then dropped.
Gamepads::Pad* Gamepads::find(SDL_JoystickID id) {
  const auto it =
      std::find_if(pads_.begin(), pads_.end(), [id](const auto& p) { return p->id == id; });
  return it == pads_.end() ? nullptr : it->get();
}

void Gamepads::open(int device_index) {
  SDL_GameController* controller = SDL_GameControllerOpen(device_index);
  if (controller == nullptr) return;
  // The device index serves only to open the pad; its later events carry this instance id.
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
  if (find(id) != nullptr) {
    SDL_GameControllerClose(controller);  // opened twice: the count went up again
    return;
  }
  // The lowest source number no open pad has.
  int source = 1;
  // With sources 1 and 3 in use this gives 2, so the number of an unplugged pad is used again.
  while (std::any_of(pads_.begin(), pads_.end(),
                     [source](const auto& p) { return p->source == source; })) {
    ++source;
  }
  // Every source is taken: the pad is closed again and, never entering pads_, has its events
  // ignored.
  if (source > HeldKeys::kMaxSource) {
    SDL_GameControllerClose(controller);
    return;
  }
  auto pad = std::make_unique<Pad>();
  pad->controller = controller;
  pad->id = id;
  pad->source = source;
  pad->keys = GamepadKeys(map_);
  pads_.push_back(std::move(pad));
}

void Gamepads::apply(const Pad& pad, const GamepadKeys::Output& out, HeldKeys& held,
                     Effect& effect) {
  for (const GamepadKeys::Change& change : out.changes) {
    const std::vector<std::uint8_t> bytes =
        change.down ? held.press(change.key, pad.source) : held.release(change.key, pad.source);
    effect.bytes.insert(effect.bytes.end(), bytes.begin(), bytes.end());
  }
  // Only ever set, never cleared, so one Effect can gather several events without losing an
  // earlier quit.
  effect.quit = effect.quit || out.quit;
}

bool Gamepads::handle(const SDL_Event& event, Nanoseconds now, HeldKeys& held, Effect& effect) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
      // Here SDL's which is a device index; in the other controller events it is the instance id.
      open(event.cdevice.which);
      return true;
    case SDL_CONTROLLERDEVICEREMOVED: {
      const auto it = std::find_if(pads_.begin(), pads_.end(),
                                   [&](const auto& p) { return p->id == event.cdevice.which; });
      // A pad that open() turned away has nothing to release, but the event still counts as
      // handled.
      if (it == pads_.end()) return true;
      // Comes before the erase, which destroys the source number: the keys this pad held would
      // otherwise stay down, and the next pad could get the same number.
      const std::vector<std::uint8_t> bytes = held.release_source((*it)->source);
      effect.bytes.insert(effect.bytes.end(), bytes.begin(), bytes.end());
      SDL_GameControllerClose((*it)->controller);
      pads_.erase(it);
      return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (Pad* pad = find(event.cbutton.which)) {
        apply(*pad,
              pad->keys.button(
                  pad_button(static_cast<SDL_GameControllerButton>(event.cbutton.button)),
                  event.type == SDL_CONTROLLERBUTTONDOWN, now),
              held, effect);
      }
      return true;
    case SDL_CONTROLLERAXISMOTION:
      if (Pad* pad = find(event.caxis.which)) {
        apply(*pad, pad->keys.axis(pad_axis(event.caxis.axis), event.caxis.value, now), held,
              effect);
      }
      return true;
    default:
      return false;
  }
}

void Gamepads::tick(Nanoseconds now, HeldKeys& held, Effect& effect) {
  for (const auto& pad : pads_) {
    const std::optional<Nanoseconds> due = pad->keys.next_tick();
    if (due && now >= *due) apply(*pad, pad->keys.tick(now), held, effect);
  }
}

// The earliest time among the pads: with 50 and 30 due it is 30. Empty when no pad waits for one.
std::optional<Nanoseconds> Gamepads::next_tick() const {
  std::optional<Nanoseconds> next;
  for (const auto& pad : pads_) {
    const std::optional<Nanoseconds> due = pad->keys.next_tick();
    if (due && (!next || *due < *next)) next = due;
  }
  return next;
}

// Resets only the pads' own state and makes no bytes, as the releases already came from held.
void Gamepads::forget_held() {
  for (const auto& pad : pads_) pad->keys.release_all();
}

}  // namespace velota
