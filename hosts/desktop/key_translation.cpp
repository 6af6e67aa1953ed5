/*
 * Turns key and pad button names in SDL's wording into Key and PadButton values and back. A lookup
 * that refuses a name returns nothing and, if `why` is not null, leaves the reason there.
 * desktop_key_names bundles the four functions, and key names end in the same pc_key lookup that
 * takes scan codes.
 */
#include "hosts/desktop/key_translation.h"

#include <SDL_gamecontroller.h>
#include <SDL_keyboard.h>

#include <string>

#include "hosts/common/key_places.h"
#include "hosts/desktop/choices.h"
#include "hosts/desktop/gamepads.h"

namespace velota {

namespace {

// SDL's scan codes are the USB usages of the keyboard page.
static_assert(SDL_SCANCODE_A == 4 && SDL_SCANCODE_ESCAPE == 41 && SDL_SCANCODE_UP == 82 &&
              SDL_SCANCODE_KP_8 == 96 && SDL_SCANCODE_LALT == 226 && SDL_SCANCODE_RGUI == 231);

// SDL's name for the key's place; SDL names no place of a few keys (the
// one between left Shift and Z outside the US), which go by the key
// scripts' names.
std::string sdl_key_name(Key key) {
  const std::string name = SDL_GetScancodeName(static_cast<SDL_Scancode>(usage_of(key)));
  return name.empty() ? std::string(velota::key_name(key)) : name;
}

std::optional<Key> key_by_sdl_name(std::string_view name, std::string* why) {
  // SDL wants a null-terminated string, which a string_view does not promise.
  const std::string text(name);
  const SDL_Scancode scancode = SDL_GetScancodeFromName(text.c_str());
  const std::string shown = quoted(name);
  // A name SDL does not know passes only if sdl_key_name would give that very name back. Another
  // name for a key that SDL does name falls through to the unknown message.
  if (const std::optional<Key> unnamed = key_by_name(name);
      scancode == SDL_SCANCODE_UNKNOWN && unnamed && sdl_key_name(*unnamed) == name) {
    return unnamed;
  }
  if (scancode == SDL_SCANCODE_UNKNOWN) {
    if (why) *why = "unknown key " + shown + " skipped";
    return std::nullopt;
  }
  if (scancode == SDL_SCANCODE_F11 || scancode == SDL_SCANCODE_F12) {
    if (why) *why = shown + " is the desktop's own key (full screen, screenshot), skipped";
    return std::nullopt;
  }
  if (scancode == SDL_SCANCODE_LGUI || scancode == SDL_SCANCODE_RGUI) {
    if (why) *why = shown + " (the Super key) is kept by the desktop, skipped";
    return std::nullopt;
  }
  const std::optional<Key> key = pc_key(scancode);
  if (!key && why) *why = shown + " has no key on the PC's keyboard, skipped";
  return key;
}

std::optional<PadButton> button_by_sdl_name(std::string_view name, std::string* why) {
  const std::string text(name);
  const SDL_GameControllerButton sdl = SDL_GameControllerGetButtonFromString(text.c_str());
  const PadButton button = pad_button(sdl);
  // A button SDL knows but pad_button maps to other is refused with the same message as a misspelt
  // one.
  if (button == PadButton::other) {
    if (why) *why = "unknown pad button " + quoted(name) + " skipped";
    return std::nullopt;
  }
  return button;
}

std::string sdl_button_name(PadButton button) { return std::string(button_name(button)); }

}  // namespace

std::optional<Key> pc_key(SDL_Scancode scancode) { return pc_key_at_usage(scancode); }

const KeyNames& desktop_key_names() {
  // Built on the first call and kept until the program ends, so the reference stays good.
  static const KeyNames names{key_by_sdl_name, sdl_key_name, button_by_sdl_name, sdl_button_name};
  return names;
}

}  // namespace velota
