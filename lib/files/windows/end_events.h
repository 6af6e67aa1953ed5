// The console's end events (Ctrl+C, Ctrl+Break, the console closed, logging
// off, shutting down) held off while a step that must not be cut in two
// runs: a program that took remove_unfinished_files_at_end_signals() ends
// at such an event only between those steps, never inside one.
#pragma once

namespace velota {

class EndEventsHeld {
 public:
  EndEventsHeld();
  ~EndEventsHeld();
  EndEventsHeld(const EndEventsHeld&) = delete;
  EndEventsHeld& operator=(const EndEventsHeld&) = delete;
};

}  // namespace velota
