#include "hosts/web/web_machine.h"

#include <emscripten/html5.h>

#include <algorithm>

#include "hosts/web/key_codes.h"
#include "hosts/web/page_bridge.h"

namespace velota {

namespace {

// A timer asked for less than this is not worth its round trip: the rest
// of the wait goes round the event loop. (The page starts the game again
// from a task of its own, not from the timer's, so browsers do not hold
// these timers to their 4 ms for nested timers.)
constexpr Nanoseconds kShortestTimer = 1'000'000;
// The longest timer: the sound is rendered at least this often.
constexpr Nanoseconds kLongestTimer = 10'000'000;
// A timer is asked to end this much before the wait's deadline, besides
// the lateness seen of the timers so far.
constexpr Nanoseconds kSpareBeforeDeadline = 500'000;
constexpr Nanoseconds kLeastLateness = 100'000;
constexpr Nanoseconds kMostLateness = 10'000'000;

EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* event, void* machine) {
  const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
  return static_cast<WebMachine*>(machine)->key(event->code, down) ? EM_TRUE : EM_FALSE;
}

EM_BOOL on_blur(int /*type*/, const EmscriptenFocusEvent* /*event*/, void* machine) {
  static_cast<WebMachine*>(machine)->release_all();
  return EM_FALSE;
}

EM_BOOL on_visibility(int /*type*/, const EmscriptenVisibilityChangeEvent* event, void* machine) {
  if (event->hidden) static_cast<WebMachine*>(machine)->release_all();
  return EM_FALSE;
}

Nanoseconds from_ms(double ms) { return static_cast<Nanoseconds>(ms * 1'000'000.0); }

}  // namespace

WebMachine::WebMachine(double start_time_of_day, int sample_rate)
    : epoch_ms_(page::now_ms()), start_time_of_day_(start_time_of_day) {
  if (sample_rate > 0) {
    sound_ = std::make_unique<WebSpeaker>(sample_rate, now(), [](std::span<const float> samples) {
      page::play_samples(samples.data(), static_cast<int>(samples.size()));
    });
  }
  watch_page_events();
}

WebMachine::~WebMachine() {
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, nullptr);
}

void WebMachine::watch_page_events() {
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, on_key);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, on_key);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, on_blur);
  emscripten_set_visibilitychange_callback(this, EM_TRUE, on_visibility);
}

Nanoseconds WebMachine::now() { return from_ms(page::now_ms() - epoch_ms_); }

bool WebMachine::key(std::string_view code, bool down) {
  const std::optional<Key> pc = pc_key_for_code(code);
  if (!pc) return false;
  push(down ? held_.press(*pc) : held_.release(*pc));
  return game_reads(*pc);
}

void WebMachine::release_all() {
  // Every release goes at once, a tap's held one too.
  keys_.let_go(held_.release_all());
  page::wake();
}

void WebMachine::push(const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) return;
  keys_.push(bytes);
  page::wake();
}

void WebMachine::wait(Nanoseconds deadline, WaitFor why, int /*key*/) {
  keys_.reset_idle(now());
  bool slept = false;
  for (;;) {
    keys_.throw_if_ending(why);
    if (sound_) sound_->pump(now());
    if (keys_.ends_wait(why)) return;
    const Nanoseconds t = now();
    if (t >= deadline) {
      if (slept) stats_.note(t - deadline);
      return;
    }
    sleep_until(deadline);
    slept = true;
  }
}

void WebMachine::sleep_until(Nanoseconds until) {
  const Nanoseconds start = now();
  const Nanoseconds timer =
      std::min(until - start - timer_lateness_ - kSpareBeforeDeadline, kLongestTimer);
  if (timer < kShortestTimer) {
    page::sleep(0);
    return;
  }
  page::sleep(static_cast<double>(timer) / 1e6);
  const Nanoseconds late = now() - (start + timer);
  // The usual lateness, a sixteenth of the way to each new one; a timer
  // ended early by a key says nothing. Not the worst: a timer comes back
  // very late only behind other work the browser does on this thread,
  // which a yield round the event loop waits behind as well; yielding
  // earlier in every wait for that chance only costs processor time.
  if (late >= 0) {
    timer_lateness_ =
        std::clamp(timer_lateness_ + (late - timer_lateness_) / 16, kLeastLateness, kMostLateness);
  }
}

std::optional<std::uint8_t> WebMachine::keyboard_byte() {
  keys_.throw_if_ending();
  if (std::optional<std::uint8_t> byte = keys_.pop(now())) return byte;
  // A game polling in a loop of its own would never let a key in.
  if (keys_.idle_read([this] { return now(); })) {
    page::sleep(0);
    if (sound_) sound_->pump(now());
    return keys_.pop(now());
  }
  return std::nullopt;
}

void WebMachine::show(const Picture& picture) {
  // The text mode at the end: the page keeps the last picture under its
  // closing words.
  if (picture.width <= 0 || picture.height <= 0) return;
  picture_.take(picture, rgba_bytes_lookup(picture.palette));
  page::show_picture(reinterpret_cast<const std::uint8_t*>(picture_.colours().data()),
                     picture_.width(), picture_.height());
}

void WebMachine::speaker(std::span<const SpeakerChange> changes) {
  if (sound_) sound_->schedule(changes);
}

}  // namespace velota
