// Whether the game may leave the D-Bus library to launch a session bus: only
// where one can be there, so that screensaver inhibition keeps working; and
// whether the window goes to an X display.
#include "hosts/desktop/start_environment.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/game_data.h"

namespace velota {
namespace {

TEST(StartEnvironment, ASessionBusIsPossibleOnlyWhereOneCanAnswer) {
  // The machine's own dbus-launch would make every case possible.
  if (access("/usr/bin/dbus-launch", X_OK) == 0) GTEST_SKIP() << "dbus-launch is installed";
  testing::TempDir with_bus, without_bus, launcher, other_program;
  std::ofstream(with_bus.path() / "bus") << "";
  const std::filesystem::path launch = launcher.path() / "dbus-launch";
  std::ofstream(launch) << "#!/bin/sh\n";
  std::filesystem::permissions(launch, std::filesystem::perms::owner_all);
  std::ofstream(other_program.path() / "dbus-launch") << "not a program\n";  // not executable
  const std::string bus = with_bus.path().string(), no_bus = without_bus.path().string();
  const std::string launcher_path =
      "/nonexistent:" + other_program.path().string() + "::" + launcher.path().string();
  const std::string no_launcher_path = "/nonexistent:" + other_program.path().string();
  struct Case {
    const char* what;
    StartEnvironment environment;
    bool possible;
  };
  const Case cases[] = {
      {"an address named", {"unix:path=/nonexistent", nullptr, nullptr}, true},
      {"an empty address is none", {"", no_bus.c_str(), no_launcher_path.c_str()}, false},
      {"a bus in the runtime directory", {nullptr, bus.c_str(), no_launcher_path.c_str()}, true},
      {"dbus-launch on the path", {nullptr, no_bus.c_str(), launcher_path.c_str()}, true},
      {"nothing anywhere", {nullptr, no_bus.c_str(), no_launcher_path.c_str()}, false},
      {"no runtime directory and no path", {nullptr, nullptr, nullptr}, false},
      {"an empty runtime directory name", {nullptr, "", ""}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(session_bus_possible(c.environment), c.possible) << c.what;
  }
}

// The X library's settings are for an X display only: on Wayland the keyboard
// library reads the Compose file they name, and says so when it cannot.
TEST(StartEnvironment, AnXDisplayIsChosenWhereSdlWillOpenOne) {
  struct Case {
    const char* display;
    const char* video_driver;
    bool x;
  };
  const Case cases[] = {
      {":0", nullptr, true},        {":0", "", true},
      {nullptr, nullptr, false},    {"", nullptr, false},
      {":0", "wayland", false},     {nullptr, "x11", true},
      {":0", "wayland,x11", false}, {nullptr, "x11,wayland", true},
      {":0", "x11x", false},
  };
  for (const Case& c : cases) {
    StartEnvironment environment;
    environment.display = c.display;
    environment.video_driver = c.video_driver;
    EXPECT_EQ(x_display_chosen(environment), c.x)
        << (c.display ? c.display : "no display") << ", "
        << (c.video_driver ? c.video_driver : "no driver");
  }
}

}  // namespace
}  // namespace velota
