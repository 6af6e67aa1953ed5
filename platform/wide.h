// A 128-bit integer for time conversions: nanoseconds times a clock rate
// overflow 64 bits after a few hours, and rounding must be exact so that
// long runs do not drift. GCC and Clang (the desktop's and the web's) have
// it on every target the program builds for.
#pragma once

namespace velota {

__extension__ using Wide = __int128;

}  // namespace velota
