// The page around the game: the few calls between the web machine and the
// page's script (hosts/web/page.js), which owns the canvas, the sound graph,
// the timers and the keys' way in. Each is a thin call into `velotaPage`.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "hosts/common/picture_geometry.h"

namespace velota::page {

// The machine's clock in milliseconds: the page's performance.now() less
// the time the page itself held the game (a hidden tab, a lost focus), so
// the game never sees that time pass.
double now_ms();
// Gives the browser the thread until `due_ms` on that clock, or for
// `longest_ms` at most (the sound wants rendering), on one timer: a wake
// that comes late is taken as it comes (a picture reaches the screen only
// at the display's next refresh, and each tone is placed in the sound by
// its own moment on the game's clock).
// wake() ends the sleep early. The game's stack is unwound while it sleeps
// and wound up again afterwards.
void sleep_until(double due_ms, double longest_ms);
// Gives the browser the thread until wake(), however long: the game has
// nothing to do until an event comes. Meanwhile the page need not look for
// gamepads, and puts the sound device to rest.
void sleep_until_woken();
// Just once round the event loop (a key may be waiting).
void yield();
void wake();
// Whether the sound may go unrendered for long: there is none, or it has
// been silent a while (the page no longer sends it on).
bool sound_at_rest();

// The picture to draw: width * height pixels of 4 bytes (red, green, blue,
// opaque); `changes`, the rectangles in which it differs from the picture
// given before, unless `whole`: then all of it is new.
void show_picture(const std::uint8_t* rgba, int width, int height,
                  std::span<const PixelRect> changes, bool whole);
// A stretch of the speaker's sound for the sound node: its first sample's
// place in the stream, and the present moment's (WebSpeaker::Play). No
// samples (count 0) when nothing sounded in what was rendered.
void play_samples(std::int64_t first, const float* samples, int count, std::int64_t present);
// The sound device's rate, 0 when the page has no sound.
int sample_rate();

// Frame `frame` is on the canvas; a few of the game's values with it, and
// how the waits have kept their deadlines so far.
struct FrameNews {
  int frame = 0;
  int player_x = 0;
  int lives = 0;
  int jump_phase = 0;
  int shots_in_flight = 0;
  double waits = 0;
  double mean_late_ms = 0;
  double worst_late_ms = 0;
  double late_over_1ms = 0;
};
void frame_shown(const FrameNews& news);

// The program ended: how ("escape", "won", "trapped", "failure", "broken"),
// and what it wrote to standard output.
void ended(std::string_view how, std::string_view output);

// Seconds after midnight the game's clock starts at: the page's start-time
// parameter when it has one, else the local time of day.
double start_time_of_day();

}  // namespace velota::page
