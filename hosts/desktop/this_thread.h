// What the desktop asks of the system for a thread it starts, each
// system's way (its part is in its folder).
#pragma once

namespace velota {

// The calling thread's name, as a debugger, a profiler and the system's
// task lists show it (at most 15 characters: Linux keeps no more).
void name_this_thread(const char* name);

// The calling thread's timed sleeps end as near their deadlines as the
// system can, rather than late to gather wake-ups with others'.
void sleep_exactly_on_this_thread();

}  // namespace velota
