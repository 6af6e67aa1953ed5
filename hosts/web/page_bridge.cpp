/*
 * Carries calls from the program to the page's velotaPage object. Each function of the namespace
 * converts its arguments to plain numbers and heap addresses, and an EM_JS function then turns
 * those into JavaScript values. The two sleeps go through Asyncify, so to their C++ caller they
 * look like ordinary blocking calls.
 */
#include "hosts/web/page_bridge.h"

#include <emscripten.h>

#include <string>

// clang-format off
EM_JS(double, velota_page_now_ms, (), { return velotaPage.machineNow(); });
// handleSleep gives control back to the browser; the program goes on from here only once the page
// calls wake_up.
EM_JS(void, velota_page_sleep_until, (double due_ms, double longest_ms), {
  Asyncify.handleSleep(function(wake_up) { velotaPage.sleepUntil(due_ms, longest_ms, wake_up); });
});
EM_JS(void, velota_page_sleep_until_woken, (), {
  Asyncify.handleSleep(function(wake_up) { velotaPage.sleepUntilWoken(wake_up); });
});
EM_JS(void, velota_page_wake, (), { velotaPage.wake(); });
EM_JS(int, velota_page_sound_at_rest, (), { return velotaPage.soundAtRest() ? 1 : 0; });
// The pixels and rectangles are views of the heap, not copies. HEAP32 counts in ints, hence the
// shift: two rectangles at byte 4096 are elements 1024 up to 1032.
EM_JS(void, velota_page_show_picture, (const std::uint8_t* rgba, int width, int height, const int* rects, int count,
                                       int whole), {
  velotaPage.showPicture(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height,
                         whole ? null : HEAP32.subarray(rects >> 2, (rects >> 2) + 4 * count));
});
// slice copies the samples, so the page's array stays as it is when the program reuses its buffer.
EM_JS(void, velota_page_play_samples, (double first, const float* samples, int count, double present), {
  velotaPage.playSamples(first, count > 0 ? HEAPF32.slice(samples >> 2, (samples >> 2) + count) : null,
                         present);
});
EM_JS(int, velota_page_sample_rate, (), { return velotaPage.sampleRate(); });
EM_JS(void, velota_page_frame_shown, (int frame, int player_x, int lives, int jump_phase, int shots, double waits,
                                      double mean_late, double worst_late, double over_1ms), {
  velotaPage.frameShown({frame: frame, playerX: player_x, lives: lives, jumpPhase: jump_phase, shotsInFlight: shots,
                         waits: waits, meanLateMs: mean_late, worstLateMs: worst_late,
                         lateOver1ms: over_1ms});
});
// Latin-1 gives one character for each byte, so no output can fail to decode.
EM_JS(void, velota_page_ended, (const char* how, const char* output, int output_bytes), {
  velotaPage.ended(UTF8ToString(how), new TextDecoder('latin1').decode(
                                          HEAPU8.subarray(output, output + output_bytes)));
});
EM_JS(double, velota_page_start_time_of_day, (), { return velotaPage.startTimeOfDay(); });
// clang-format on

namespace velota::page {

double now_ms() { return velota_page_now_ms(); }
void sleep_until(double due_ms, double longest_ms) { velota_page_sleep_until(due_ms, longest_ms); }
void sleep_until_woken() { velota_page_sleep_until_woken(); }
// Already due, with no time to wait: the sleep serves only to let the browser's events run.
void yield() { velota_page_sleep_until(velota_page_now_ms(), 0); }
void wake() { velota_page_wake(); }
bool sound_at_rest() { return velota_page_sound_at_rest() != 0; }

void show_picture(const std::uint8_t* rgba, int width, int height,
                  std::span<const PixelRect> changes, bool whole) {
  // PixelRect is four ints, x, y, w, h: the page reads them as they lie.
  static_assert(sizeof(PixelRect) == 4 * sizeof(int));
  // front() of an empty span is undefined, so no changes go as null with a count of 0.
  velota_page_show_picture(rgba, width, height, changes.empty() ? nullptr : &changes.front().x,
                           static_cast<int>(changes.size()), whole ? 1 : 0);
}

// The sample positions cross as doubles, which hold whole numbers exactly up to 2^53.
void play_samples(std::int64_t first, const float* samples, int count, std::int64_t present) {
  velota_page_play_samples(static_cast<double>(first), samples, count,
                           static_cast<double>(present));
}
int sample_rate() { return velota_page_sample_rate(); }

void frame_shown(const FrameNews& n) {
  velota_page_frame_shown(n.frame, n.player_x, n.lives, n.jump_phase, n.shots_in_flight, n.waits,
                          n.mean_late_ms, n.worst_late_ms, n.late_over_1ms);
}

void ended(std::string_view how, std::string_view output) {
  // UTF8ToString reads to a terminating zero, which a string_view need not have; the output goes
  // with its length instead.
  const std::string name(how);
  velota_page_ended(name.c_str(), output.data(), static_cast<int>(output.size()));
}

double start_time_of_day() { return velota_page_start_time_of_day(); }

}  // namespace velota::page
