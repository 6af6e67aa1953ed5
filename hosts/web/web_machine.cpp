#include "hosts/web/web_machine.h"

#include <emscripten/html5.h>

#include <algorithm>
#include <iterator>
#include <utility>

#include "hosts/web/key_codes.h"
#include "hosts/web/page_bridge.h"

namespace velota {

namespace {

// While a tone sounds in a wait a key may end (the schedule may change at
// any moment), the sound is rendered behind the clock at least this often:
// the sound node keeps 30 ms in hand.
constexpr Nanoseconds kLongestSoundSleep = 15'000'000;
// In the other waits nothing but the clock ends the sleep, and the game
// sends the speaker nothing before the deadline: the sound is rendered
// ahead to it, up to this far ahead (less than the sound node's window),
// and to this much before it, where the renderer's look-ahead would reach a
// change the game sends at its wake.
constexpr Nanoseconds kMostAhead = 60'000'000;
constexpr Nanoseconds kAheadMargin = 2'000'000;
// Where the game says nothing but ticks and key reads come before a moment
// (the next frame's tick), the sound is rendered ahead to it even while a
// tone sounds, and the page sleeps once to it: up to this far ahead (less
// than the sound node's window less its lead).
constexpr Nanoseconds kMostAheadQuiet = 300'000'000;
// While a gamepad is connected, it is read at least this often.
constexpr Nanoseconds kLongestPadSleep = 16'000'000;
// Otherwise the game sleeps to its deadline, but wakes now and then.
constexpr Nanoseconds kLongestSleep = 1'000'000'000;

// Gamepad API standard mapping, button by button.
// (The triggers, 6 and 7, are axes to SDL's pads: no button of the map.)
constexpr PadButton kStandardButtons[] = {
    PadButton::south, PadButton::east,          PadButton::west,
    PadButton::north, PadButton::left_shoulder, PadButton::right_shoulder,
    PadButton::other, PadButton::other,         PadButton::back,
    PadButton::start, PadButton::left_stick,    PadButton::right_stick,
    PadButton::up,    PadButton::down,          PadButton::left,
    PadButton::right, PadButton::guide};
// The pads' sources for HeldKeys: 1 to kPads (0 is the keyboard).
constexpr int kFirstPadSource = 1;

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
  if (sample_rate > 0) open_speaker(sample_rate);
  watch_page_events();
}

void WebMachine::open_speaker(int sample_rate) {
  sound_ = std::make_unique<WebSpeaker>(
      sample_rate, now(),
      [](std::int64_t first, std::span<const float> samples, std::int64_t present) {
        page::play_samples(first, samples.data(), static_cast<int>(samples.size()), present);
      });
}

void WebMachine::join_sound() {
  if (sound_) return;
  if (const int rate = page::sample_rate(); rate > 0) open_speaker(rate);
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

Nanoseconds WebMachine::now() {
  if (woke_at_) return walked_to_;
  return from_ms(page::now_ms() - epoch_ms_);
}

bool WebMachine::key(std::string_view code, bool down, int source) {
  const std::optional<Key> place = pc_key(code);
  if (!place) return false;
  if (source != HeldKeys::kKeyboard) {
    // The touch controls press the PC's keys themselves, whatever the map.
    push(down ? held_.press(*place, source) : held_.release(*place, source));
    return game_reads(*place);
  }
  if (keys_chosen_) return false;  // the page's dialog takes the keys
  // The player's keys become the PC's here, before the game sees a byte.
  bool read = false;
  for (const KeyChange& change : keyboard_.place(*place, down)) {
    push(change.down ? held_.press(change.key, source) : held_.release(change.key, source));
    read = read || game_reads(change.key);
  }
  const std::vector<Key> told = keyboard_.map().keys_at(*place);
  return read || std::any_of(told.begin(), told.end(), [](Key k) { return game_reads(k); });
}

void WebMachine::use_keys(const KeyMap& map, bool choosing) {
  keys_chosen_ = choosing;
  release_all();
  keyboard_.use(map);
  for (auto& keys : pads_) {
    if (keys) *keys = GamepadKeys(map);
  }
}

GamepadKeys* WebMachine::pad(int index) {
  if (index < 0 || index >= kPads) return nullptr;
  if (!pads_[index]) pads_[index] = std::make_unique<GamepadKeys>(keyboard_.map());
  return pads_[index].get();
}

void WebMachine::apply(int index, const GamepadKeys::Output& out) {
  for (const GamepadKeys::Change& change : out.changes) {
    const int source = kFirstPadSource + index;
    push(change.down ? held_.press(change.key, source) : held_.release(change.key, source));
  }
  if (out.quit) {
    // As the desktop: the game ends as if its window were closed.
    keys_.end_game();
    page::wake();
  }
}

void WebMachine::pad_button(int index, int button, bool down) {
  GamepadKeys* keys = pad(index);
  if (!keys) return;
  const PadButton which = button >= 0 && button < static_cast<int>(std::size(kStandardButtons))
                              ? kStandardButtons[button]
                              : PadButton::other;
  apply(index, keys->button(which, down, now()));
}

void WebMachine::pad_axis(int index, int axis, double value) {
  GamepadKeys* keys = pad(index);
  if (!keys) return;
  const PadAxis which = axis == 0 ? PadAxis::left_x : axis == 1 ? PadAxis::left_y : PadAxis::other;
  const int scaled = static_cast<int>(std::clamp(value, -1.0, 1.0) * 32767.0);
  apply(index, keys->axis(which, scaled, now()));
}

void WebMachine::pad_gone(int index) {
  if (index < 0 || index >= kPads || !pads_[index]) return;
  pads_[index].reset();
  push(held_.release_source(kFirstPadSource + index));
}

void WebMachine::pad_tick() {
  for (int index = 0; index < kPads; ++index) {
    if (!pads_[index]) continue;
    const std::optional<Nanoseconds> due = pads_[index]->next_tick();
    if (due && now() >= *due) apply(index, pads_[index]->tick(now()));
  }
}

void WebMachine::release_all() {
  keyboard_.forget();
  // Every release goes at once, a tap's held one too.
  if (sleeping_through_) {
    held_back_.push_back({held_.release_all(), true});
  } else {
    keys_.let_go(held_.release_all());
  }
  page::wake();
}

void WebMachine::push(const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) return;
  if (sleeping_through_) {
    held_back_.push_back({bytes, false});
  } else {
    keys_.push(bytes);
  }
  page::wake();
}

void WebMachine::wait(Nanoseconds deadline, WaitFor why, int /*key*/) {
  if (woke_at_) {
    // Walking through the polls or ticks slept past: each ends at its
    // deadline with nothing come, at once, until the one the event came in.
    if ((why == WaitFor::key || why == WaitFor::clock) && why == last_wait_ && !busy_since_wait_ &&
        deadline <= *woke_at_) {
      walked_to_ = deadline;
      keys_.reset_idle(deadline);
      return;
    }
    end_walk();
  }
  wait_for(deadline, why, std::exchange(quiet_until_, std::nullopt));
  last_wait_ = why;
  busy_since_wait_ = false;
}

void WebMachine::end_walk() {
  woke_at_.reset();
  for (const HeldBack& held : held_back_) {
    if (held.releases) {
      keys_.let_go(held.bytes);
    } else {
      keys_.push(held.bytes);
    }
  }
  held_back_.clear();
}

bool WebMachine::may_sleep_through(WaitFor why) const {
  // Pads are read at the page's timers, which a sleep through has none of.
  const bool pad =
      std::any_of(std::begin(pads_), std::end(pads_), [](const auto& p) { return p != nullptr; });
  return why == WaitFor::key && last_wait_ == WaitFor::key && !busy_since_wait_ && !pad &&
         !speaker_news_ && (!sound_ || (sound_->still() && page::sound_at_rest()));
}

bool WebMachine::may_sleep_to(WaitFor why, Nanoseconds deadline,
                              std::optional<Nanoseconds> quiet) const {
  const bool pad =
      std::any_of(std::begin(pads_), std::end(pads_), [](const auto& p) { return p != nullptr; });
  return why == WaitFor::clock && quiet && *quiet > deadline && !pad &&
         (!sound_ || !sound_->sounding() || sound_->rendered_until() >= *quiet - kAheadMargin);
}

bool WebMachine::sleep_through(Nanoseconds deadline, std::optional<Nanoseconds> until) {
  sleeping_through_ = true;
  if (until) {
    page::sleep_until(epoch_ms_ + static_cast<double>(*until) / 1e6,
                      static_cast<double>(kLongestSleep) / 1e6);
  } else {
    page::sleep_until_woken();
  }
  sleeping_through_ = false;
  const Nanoseconds t = now();
  if (t < deadline) {
    // Woken within this poll: as after an ordinary sleep.
    end_walk();
    return false;
  }
  woke_at_ = t;
  walked_to_ = deadline;
  return true;
}

void WebMachine::wait_for(Nanoseconds deadline, WaitFor why, std::optional<Nanoseconds> quiet) {
  keys_.reset_idle(now());
  bool slept = false;
  for (;;) {
    keys_.throw_if_ending(why);
    join_sound();
    pump_sound(deadline, why, why == WaitFor::clock ? quiet : std::nullopt);
    if (keys_.ends_wait(why)) return;
    const Nanoseconds t = now();
    if (t >= deadline) {
      if (slept) stats_.note(t - deadline);
      return;
    }
    if (may_sleep_through(why)) {
      if (sleep_through(deadline, std::nullopt)) return;
      continue;
    }
    // Nothing but ticks and key reads before `quiet`: one sleep to it.
    if (may_sleep_to(why, deadline, quiet)) {
      if (sleep_through(deadline, quiet)) return;
      continue;
    }
    sleep_until(deadline, why);
    slept = true;
  }
}

void WebMachine::pump_sound(Nanoseconds deadline, WaitFor why, std::optional<Nanoseconds> quiet) {
  if (!sound_) return;
  const Nanoseconds t = now();
  Nanoseconds until = t - WebSpeaker::kDelay;
  // A key ends a clock wait early too, but the game then only waits again,
  // or ends the program: the speaker's stop is then heard from the next
  // sample rendered, at most a tick late (or, rendered ahead to a quiet
  // moment, a frame late).
  if (why != WaitFor::key) {
    const Nanoseconds to = quiet ? std::max(deadline, *quiet) : deadline;
    until =
        std::max(until, std::min(to - kAheadMargin, t + (quiet ? kMostAheadQuiet : kMostAhead)));
  }
  sound_->pump(t, until);
}

void WebMachine::sleep_until(Nanoseconds until, WaitFor why) {
  Nanoseconds longest = kLongestSleep;
  // The sound rendered ahead reaches the deadline, or kMostAhead; behind
  // the clock, it needs rendering often while a tone sounds or dies away.
  if (sound_ && (speaker_news_ || sound_->sounding())) {
    longest = why == WaitFor::key ? kLongestSoundSleep : kMostAhead;
  }
  speaker_news_ = false;
  if (std::any_of(std::begin(pads_), std::end(pads_), [](const auto& p) { return p != nullptr; })) {
    longest = std::min(longest, kLongestPadSleep);
  }
  page::sleep_until(epoch_ms_ + static_cast<double>(until) / 1e6,
                    static_cast<double>(longest) / 1e6);
}

std::optional<std::uint8_t> WebMachine::keyboard_byte() {
  keys_.throw_if_ending();
  if (std::optional<std::uint8_t> byte = keys_.pop(now())) return byte;
  // A game polling in a loop of its own would never let a key in.
  if (keys_.idle_read([this] { return now(); })) {
    page::yield();
    if (sound_) sound_->pump(now());
    return keys_.pop(now());
  }
  return std::nullopt;
}

void WebMachine::show(const Picture& picture) {
  busy_since_wait_ = true;
  // The text mode at the end: the page keeps the last picture under its
  // closing words.
  if (picture.width <= 0 || picture.height <= 0) return;
  const bool whole = picture_.take(picture, rgba_bytes_lookup(picture.palette));
  // Nothing differs: the canvas holds it already, and the screen need not
  // be drawn again.
  if (!whole && picture_.changes().empty()) return;
  page::show_picture(reinterpret_cast<const std::uint8_t*>(picture_.colours().data()),
                     picture_.width(), picture_.height(), picture_.changes(), whole);
}

void WebMachine::speaker(std::span<const SpeakerChange> changes) {
  if (!changes.empty()) busy_since_wait_ = true;
  if (!sound_) return;
  sound_->schedule(changes);
  if (!changes.empty()) speaker_news_ = true;
}

}  // namespace velota
