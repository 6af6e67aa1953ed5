// The PC's programmable interval timer, the one source of its time and its
// pitches. Its input clock runs at 1193182 Hz (the 14.31818 MHz crystal
// divided by 12): the time of day ticks at 1193182 / 65536 Hz and the tone
// clock at 1193182 / 2048 Hz. A pitch is a divisor of that same clock, but
// the run-time's sound routine works it out as 1193180 / frequency, a
// rounded figure, so the divisor is made and heard with that one; using
// the exact clock there would change the divisors of some pitches.
#pragma once

#include <cstdint>

namespace velota::pc_timer {

// Counts per second of the timer's input.
inline constexpr std::int64_t input_hz = 1193182;
// The figure a pitch's divisor is made with: divisor = pitch_clock / Hz,
// and a divisor d sounds pitch_clock / d Hz.
inline constexpr std::int32_t pitch_clock = 1193180;

}  // namespace velota::pc_timer
