// The machine in a web page, on the page's only thread. The game's blocking
// waits give the thread back to the browser (the build unwinds and rewinds
// the game's stack around each sleep), so keys, timers and drawing run
// between them; the page wakes the game once per wait, at its deadline,
// and in between only where the sound needs rendering (WebSpeaker) or a key
// comes. The page may hold the game (a hidden tab): the machine's
// clock then stands still. The picture goes to the page's canvas as it is
// shown. Keys come in from the page by their KeyboardEvent.code, gamepads
// through the desktop's mapping (GamepadKeys).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/common/coloured_picture.h"
#include "hosts/common/gamepad_keys.h"
#include "hosts/common/held_keys.h"
#include "hosts/common/key_actions.h"
#include "hosts/common/key_bytes.h"
#include "hosts/common/wait_stats.h"
#include "hosts/web/web_speaker.h"
#include "input/scancodes.h"
#include "platform/machine.h"

namespace velota {

class WebMachine : public Machine {
 public:
  // The sound starts with the machine when the page has a sound device.
  WebMachine(double start_time_of_day, int sample_rate);
  ~WebMachine() override;
  WebMachine(const WebMachine&) = delete;
  WebMachine& operator=(const WebMachine&) = delete;

  Nanoseconds now() override;
  void nothing_due_before(Nanoseconds at) override { quiet_until_ = at; }
  double start_time_of_day() override { return start_time_of_day_; }
  void wait(Nanoseconds deadline, WaitFor why, int key = 0) override;
  std::optional<std::uint8_t> keyboard_byte() override;
  // A tap's release waits for this (KeyBytes).
  void key_entry_read(int code) override { keys_.entry_read(code); }
  void key_wait_begins(int code) override { keys_.key_wait(code); }
  void show(const Picture& picture) override;
  void speaker(std::span<const SpeakerChange> changes) override;
  void write_output(std::string_view bytes) override { output_.append(bytes); }
  // The page has no console: a failure report goes on the page at the end.
  bool console_is_interactive() override { return false; }
  void discard_typed_keys() override {}
  void read_key() override {}

  // From the page (keyboard, on-screen buttons). Returns whether the game
  // reads this key, so the page refuses the browser's own action for it.
  bool key(std::string_view code, bool down, int source = HeldKeys::kKeyboard);
  // The player's keys from now on; while `choosing` (the page's dialog is
  // open) the keyboard is the page's. Every held key goes up.
  void use_keys(const KeyMap& map, bool choosing = false);
  // Focus went elsewhere or the tab was hidden: every held key goes up.
  void release_all();

  // The page's gamepads, by their place in navigator.getGamepads() and the
  // standard mapping's button and axis numbers (axis values -1 to 1).
  void pad_button(int pad, int button, bool down);
  void pad_axis(int pad, int axis, double value);
  void pad_gone(int pad);
  // Time for a pad's held Back to count as quitting.
  void pad_tick();

  const std::string& output() const { return output_; }

  // How the waits that ran to their deadline kept it.
  const WaitStats& wait_stats() const { return stats_; }

 private:
  void push(const std::vector<std::uint8_t>& bytes);
  // The wait proper, after a walk through slept-past polls (wait());
  // `quiet`: the game does nothing but wait for ticks and read keys before it.
  void wait_for(Nanoseconds deadline, WaitFor why, std::optional<Nanoseconds> quiet);
  // A poll of the keys with nothing else going on (the game's pause):
  // the page may sleep through this poll and the ones after it.
  bool may_sleep_through(WaitFor why) const;
  // A tick wait before a quiet stretch (nothing_due_before), with no pad
  // to read and no sound to render meanwhile: the page may sleep to its end.
  bool may_sleep_to(WaitFor why, Nanoseconds deadline, std::optional<Nanoseconds> quiet) const;
  // Sleeps until an event, or `until` at the latest. Returns whether the
  // deadline had passed by then: the game is then walked through the polls
  // or ticks it slept past.
  bool sleep_through(Nanoseconds deadline, std::optional<Nanoseconds> until);
  // The walk is over: the bytes held back reach the game, the clock is
  // the page's again.
  void end_walk();
  // The sound device came up after the game started: the speaker joins.
  void join_sound();
  // The speaker rendered as far as it can be in this wait (to `quiet` in a
  // clock wait, when nothing but ticks and key reads come before it).
  void pump_sound(Nanoseconds deadline, WaitFor why, std::optional<Nanoseconds> quiet);
  // The thread back to the browser until `until` at the latest, on one
  // timer; sooner where the sound or a pad needs it.
  void sleep_until(Nanoseconds until, WaitFor why);
  void open_speaker(int sample_rate);
  void watch_page_events();
  GamepadKeys* pad(int index);
  void apply(int index, const GamepadKeys::Output& out);

  const double epoch_ms_;
  const double start_time_of_day_;
  KeyBytes keys_;
  HeldKeys held_;
  MappedKeyboard keyboard_;
  bool keys_chosen_ = false;
  std::unique_ptr<WebSpeaker> sound_;
  // The game has sent the speaker changes since the last sleep.
  bool speaker_news_ = false;
  // What went on since the last wait: its kind, and whether the game has
  // shown a picture or sent the speaker changes since.
  WaitFor last_wait_ = WaitFor::count;
  bool busy_since_wait_ = true;
  // Sleeping through polls: the bytes that come meanwhile are held back
  // (`releases`: they go as release_all's do) until the game's clock has
  // reached the time they came, so each poll the game slept past ends at
  // its deadline with nothing, as it would have awake.
  struct HeldBack {
    std::vector<std::uint8_t> bytes;
    bool releases = false;
  };
  bool sleeping_through_ = false;
  std::optional<Nanoseconds> quiet_until_;  // nothing_due_before, for the next wait
  std::vector<HeldBack> held_back_;
  // While the game is walked through the polls it slept past: the host
  // time the sleep ended, and the game's clock, which is at the deadline
  // of the poll it is in.
  std::optional<Nanoseconds> woke_at_;
  Nanoseconds walked_to_ = 0;
  ColouredPicture picture_;  // as the canvas shows it
  std::string output_;
  WaitStats stats_;
  static constexpr int kPads = 4;
  std::unique_ptr<GamepadKeys> pads_[kPads];
};

}  // namespace velota
