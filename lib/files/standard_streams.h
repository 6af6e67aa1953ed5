// Standard input, output and error as a program may find them, made safe
// first thing in main:
// - closed by whoever started it (`prog 2>&-`): the next file the program
//   opened would take the number and get what was meant for the stream (a
//   message in an output file, in the display server's socket), so each of
//   the three that is closed is opened on /dev/null;
// - a pipe whose reader has gone (`prog | head -c1`): a write there fails
//   (EPIPE) instead of killing the program with SIGPIPE, so that the
//   program can say which output it lost and end with its own status.
#pragma once

namespace velota {

void settle_standard_streams();

// Whether standard error is a terminal (where a line may say how far a long
// task has got, rewritten in place).
bool standard_error_is_terminal();

}  // namespace velota
