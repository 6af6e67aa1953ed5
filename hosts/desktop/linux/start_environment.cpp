#include "hosts/desktop/start_environment.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace velota {

namespace {

// Where the D-Bus library looks for dbus-launch: its own directory, then PATH.
bool dbus_launch_found(const char* path) {
  if (access("/usr/bin/dbus-launch", X_OK) == 0) return true;
  const std::string_view dirs = path == nullptr ? std::string_view() : path;
  std::size_t from = 0;
  while (from <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', from), dirs.size());
    const std::string_view dir = dirs.substr(from, end - from);
    if (!dir.empty()) {
      std::string program(dir);
      program += "/dbus-launch";
      if (access(program.c_str(), X_OK) == 0) return true;
    }
    from = end + 1;
  }
  return false;
}

}  // namespace

bool session_bus_possible(const StartEnvironment& environment) {
  // An empty address is none: the library looks elsewhere, as without one.
  if (environment.session_bus != nullptr && *environment.session_bus != '\0') return true;
  if (environment.runtime_dir != nullptr && *environment.runtime_dir != '\0') {
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::path(environment.runtime_dir) / "bus", ec)) {
      return true;
    }
  }
  return dbus_launch_found(environment.path);
}

bool x_display_chosen(const StartEnvironment& environment) {
  const std::string_view driver =
      environment.video_driver == nullptr ? std::string_view() : environment.video_driver;
  // SDL takes the first of a list of drivers that starts.
  if (!driver.empty()) return driver.substr(0, driver.find(',')) == "x11";
  return environment.display != nullptr && *environment.display != '\0';
}

void prepare_start_environment() {
  const StartEnvironment here{std::getenv("DBUS_SESSION_BUS_ADDRESS"),
                              std::getenv("XDG_RUNTIME_DIR"), std::getenv("PATH"),
                              std::getenv("DISPLAY"), std::getenv("SDL_VIDEODRIVER")};
  if (x_display_chosen(here)) {
    setenv("XMODIFIERS", "@im=none", 1);
    setenv("XCOMPOSEFILE", "/dev/null", 1);
  }
  // An address of no transport: the library refuses it at once, and SDL
  // goes on without D-Bus, as it does when no bus answers.
  if (!session_bus_possible(here)) setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

}  // namespace velota
