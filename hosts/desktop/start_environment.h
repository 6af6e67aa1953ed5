// What SDL and the X library would do at start for a program that reads
// text, left out for one that reads only where keys are: set in this
// process's environment, where they read it, before SDL starts.
//
// - No Compose table and no input method: the X library parses the
//   locale's whole Compose file (thousands of sequences) when SDL opens its
//   input method, and an input method server would be asked for a context.
//   The game reads key positions, never text, and nothing else changes with
//   them: the locale stays as it is. When the game comes to read text, these
//   go. Only for an X display: on Wayland the keyboard library reads that
//   Compose file too, and one it cannot read is an error it prints.
// - No session bus launched: without a session bus, the D-Bus library
//   forks dbus-launch to start one (or to fail, when it is not installed),
//   which SDL asks for at every start. Where a bus can be there (named in
//   the environment, at XDG_RUNTIME_DIR/bus, or a dbus-launch to start one),
//   nothing changes, so that the screensaver is still held off through it.
#pragma once

#include <string_view>

namespace velota {

struct StartEnvironment {
  const char* session_bus = nullptr;   // DBUS_SESSION_BUS_ADDRESS
  const char* runtime_dir = nullptr;   // XDG_RUNTIME_DIR
  const char* path = nullptr;          // PATH
  const char* display = nullptr;       // DISPLAY
  const char* video_driver = nullptr;  // SDL_VIDEODRIVER
};

// Whether a session bus may answer, from the environment and the file
// system.
bool session_bus_possible(const StartEnvironment& environment);

// Whether SDL will open its window on an X display: the driver the player
// named, else X wherever there is a display to open (SDL tries X before
// Wayland).
bool x_display_chosen(const StartEnvironment& environment);

// Sets what is said above in this process's environment.
void prepare_start_environment();

}  // namespace velota
