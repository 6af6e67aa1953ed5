// The player's keys on the desktop: the settings file's key.ACTION and
// pad.ACTION lines and the map they give, SDL's names for every key and
// button the map holds, and velota --keys, whose lines read back give the
// same map.
#include <SDL_gamecontroller.h>
#include <SDL_keyboard.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/common/key_places.h"
#include "hosts/desktop/gamepads.h"
#include "hosts/desktop/key_translation.h"
#include "hosts/desktop/settings_file.h"
#include "tests/support/child_process.h"
#include "tests/support/game_data.h"

namespace velota {
namespace {

using ::testing::ElementsAreArray;

std::string map_text(const KeyMap& map) { return key_settings_text(map, desktop_key_names()); }

// The defaults' lines with some of them replaced (by the name before " =").
std::string defaults_but(const std::vector<std::string>& lines) {
  std::istringstream in(map_text(KeyMap{}));
  std::string text, line;
  while (std::getline(in, line)) {
    for (const std::string& other : lines) {
      if (other.substr(0, other.find(" =")) == line.substr(0, line.find(" ="))) line = other;
    }
    text += line + "\n";
  }
  return text;
}

TEST(DesktopKeys, SettingsLinesGiveTheMap) {
  struct Case {
    const char* lines;
    std::vector<std::string> changed;  // the lines of --keys that differ from the defaults
    std::vector<std::string> told;     // what standard error is told, without "velota: file:N: "
  };
  const std::vector<Case> cases = {
      {"", {}, {}},
      {"key.jump = W", {"key.jump = W"}, {}},
      {"key.throw = Left Ctrl", {"key.throw = Left Ctrl"}, {}},
      {"key.jump = W, Keypad 8", {"key.jump = W, Keypad 8"}, {}},
      {"key.jump=keypad 8 ,  w, W", {"key.jump = Keypad 8, W"}, {}},
      // A key given to one action is taken from any other it held.
      {"key.jump = Left Alt",
       {"key.jump = Left Alt", "key.throw = Right Alt"},
       {"Left Alt moves from throw to jump"}},
      {"key.left = A\nkey.right = A",
       {"key.left =", "key.right = A"},
       {"A moves from left to right"}},
      // Go-on is read only where the game waits for it: it shares.
      {"key.go-on = Up", {"key.go-on = Up"}, {}},
      {"key.quit = ,", {"key.quit = ,"}, {}},
      {"key.pause =", {"key.pause ="}, {}},
      // Names that cannot be taken are skipped, each said; none left keeps the keys.
      {"key.jump = Fly, W", {"key.jump = W"}, {"unknown key 'Fly' skipped"}},
      {"key.jump = Fly", {}, {"unknown key 'Fly' skipped", "jump keeps its keys"}},
      {"key.pause = F11, F12",
       {},
       {"'F11' is the desktop's own key (full screen, screenshot), skipped",
        "'F12' is the desktop's own key (full screen, screenshot), skipped",
        "pause keeps its keys"}},
      {"key.throw = Left GUI, Left Ctrl",
       {"key.throw = Left Ctrl"},
       {"'Left GUI' (the Super key) is kept by the desktop, skipped"}},
      {"key.throw = F13",
       {},
       {"'F13' has no key on the PC's keyboard, skipped", "throw keeps its keys"}},
      {"key.fly = W", {}, {"unknown setting 'key.fly'; line skipped"}},
      {"key.Jump = W", {}, {"unknown setting 'key.Jump'; line skipped"}},
      // The pad's buttons the same way; A stays go-on's when jump loses it.
      {"pad.jump = b", {"pad.jump = b", "pad.throw = x"}, {"b moves from throw to jump"}},
      {"pad.throw = a, rightshoulder",
       {"pad.throw = a, rightshoulder", "pad.jump = dpup"},
       {"a moves from jump to throw"}},
      {"pad.quit = guide", {"pad.quit = guide"}, {}},
      {"pad.jump = lefttrigger",
       {},
       {"unknown pad button 'lefttrigger' skipped", "jump keeps its buttons"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    Choices choices;
    const std::vector<std::string> warnings =
        apply_settings(c.lines, "velota.conf", "/home/player", choices);
    EXPECT_EQ(map_text(choices.options.keys), defaults_but(c.changed));
    std::vector<std::string> told;
    for (const std::string& warning : warnings)
      told.push_back(warning.substr(warning.find(": ", 8) + 2));
    EXPECT_THAT(told, ElementsAreArray(c.told));
  }
}

// Every place the game has a key for goes by a name that reads back to it
// (SDL's, where SDL names the place), so --keys prints only names the
// settings file takes.
TEST(DesktopKeys, EveryKeyAndButtonHasAnSdlNameThatReadsBack) {
  for (const KeyPlace& place : key_places()) {
    if (place.usage == 0) continue;
    const auto scancode = static_cast<SDL_Scancode>(place.usage);
    const std::string name = desktop_key_names().key_name(place.key);
    SCOPED_TRACE(name);
    EXPECT_EQ(pc_key(scancode), place.key);
    std::string why;
    const std::optional<Key> read = desktop_key_names().key(name, &why);
    // The desktop's own keys and the Super keys are refused by name.
    if (why.empty()) {
      EXPECT_EQ(read, place.key);
    }
  }
  for (std::size_t i = 0; i < kPadButtons; ++i) {
    const auto button = static_cast<PadButton>(i);
    const std::string name(button_name(button));
    EXPECT_EQ(pad_button(SDL_GameControllerGetButtonFromString(name.c_str())), button) << name;
  }
}

// The README's table gives each action its default keys and buttons as the
// program has them.
TEST(DesktopKeys, TheReadmeTableSaysTheDefaults) {
  std::ifstream in(VELOTA_README);
  std::ostringstream readme;
  readme << in.rdbuf();
  const KeyMap defaults;
  for (const Action action : all_actions()) {
    std::string keys, buttons;
    for (const Key key : defaults.keys(action)) {
      keys += (keys.empty() ? "" : ", ") + desktop_key_names().key_name(key);
    }
    for (const PadButton button : defaults.buttons(action)) {
      buttons += (buttons.empty() ? "" : ", ") + std::string(button_name(button));
    }
    const std::string row =
        "\n| `" + std::string(action_name(action)) + "` | " + keys + " | " + buttons;
    EXPECT_THAT(readme.str(), ::testing::HasSubstr(row));
  }
}

TEST(DesktopKeys, TheKeysPrintedReadBackAsTheSameMap) {
  const std::vector<std::string> files = {
      "",
      "key.jump = W\nkey.throw = Left Ctrl, Right Alt\nkey.left = Up\nkey.quit = ,\n"
      "key.pause =\npad.jump = b\npad.go-on = x, start\n",
  };
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    testing::TempDir config;
    std::filesystem::create_directories(config.path() / "velota");
    std::ofstream(config.path() / "velota" / "velota.conf") << file;
    const testing::ChildRun keys = testing::run_child(
        {"env", "XDG_CONFIG_HOME=" + config.path().string(), VELOTA_DESKTOP_PATH, "--keys"});
    ASSERT_EQ(keys.exit_code, 0) << keys.err;
    Choices from_file, read_back;
    apply_settings(file, "velota.conf", nullptr, from_file);
    EXPECT_THAT(apply_settings(keys.out, "keys", nullptr, read_back), ::testing::IsEmpty());
    EXPECT_EQ(read_back.options.keys, from_file.options.keys);
    EXPECT_EQ(keys.out, map_text(from_file.options.keys));
  }
}

}  // namespace
}  // namespace velota
