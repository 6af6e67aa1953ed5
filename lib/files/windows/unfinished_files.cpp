#include "lib/files/unfinished_files.h"

#include <windows.h>

#include "lib/files/windows/end_events.h"

namespace velota {

namespace {

SRWLOCK steps = SRWLOCK_INIT;

// Windows runs a console's handlers on a thread of their own, then ends the
// program: this one waits for a step under way, and keeps any other from
// starting, before the next handler (the system's, which ends it) runs.
BOOL WINAPI on_end_event(DWORD) {
  AcquireSRWLockExclusive(&steps);
  return FALSE;
}

}  // namespace

// Windows removes an unfinished file itself: it is made to go when its last
// handle closes (output_file.cpp), which the end of the program does
// however it comes. Nothing is kept here; the handler only keeps an end
// event from falling inside a commit.
void remove_unfinished_files_at_end_signals() { SetConsoleCtrlHandler(on_end_event, TRUE); }

UnfinishedFile::UnfinishedFile(const char*) {}

UnfinishedFile::~UnfinishedFile() = default;

EndEventsHeld::EndEventsHeld() { AcquireSRWLockShared(&steps); }

EndEventsHeld::~EndEventsHeld() { ReleaseSRWLockShared(&steps); }

}  // namespace velota
