/*
 * Fills the page's KeyNames with four functions, from name to key or button and back; the two that
 * look a name up return nothing for an unknown one and explain it in `why` when that is given.
 */
#include "hosts/web/key_codes.h"

#include <string>

#include "hosts/common/key_places.h"

namespace velota {

namespace {

std::optional<Key> key_by_code(std::string_view code, std::string* why) {
  const std::optional<Key> key = pc_key(code);
  // At most 40 characters of the name are quoted, however long the input.
  if (!key && why) *why = "unknown key code " + std::string(code).substr(0, 40) + " skipped";
  return key;
}

std::string code_name(Key key) { return std::string(code_of(key)); }

std::optional<PadButton> button_by_web_name(std::string_view name, std::string* why) {
  const std::optional<PadButton> button = button_by_name(name);
  if (!button && why) *why = "unknown pad button " + std::string(name).substr(0, 40) + " skipped";
  return button;
}

std::string web_button_name(PadButton button) { return std::string(button_name(button)); }

}  // namespace

std::optional<Key> pc_key(std::string_view code) { return pc_key_at_code(code); }

const KeyNames& web_key_names() {
  // Built on the first call and kept, so the reference stays valid.
  static const KeyNames names{key_by_code, code_name, button_by_web_name, web_button_name};
  return names;
}

}  // namespace velota
