// VELOTA_TRACE_START=1 stamps the start on standard error, one line a step:
// "velota-start: <monotonic ms> <CPU ms> <step>": the clock every process
// shares, so that a script can put the stamps beside the moment it started
// the program (bench/desktop/startup.sh), and the processor time of all the
// program's threads so far, which a busy machine hardly changes. Without
// the variable nothing is written. The window's last stamp, when the game
// has ended, says how many pictures the game made and the window presented
// (and of those, how many drew the last picture again), and the keys the
// game got and the key repeats dropped before them.
#pragma once

namespace velota {

// The first call (in main) decides whether stamps are written, and keeps a
// copy of standard error for them, which start-up's silenced libraries do
// not reach.
void start_stamp(const char* step);

}  // namespace velota
