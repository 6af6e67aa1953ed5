// The desktop machine on SDL2. The game runs on a thread of its own and
// calls the Machine members there; the thread that created the machine
// owns SDL (window, events, drawing) and runs run_window() until the game
// has finished. Neither waits for the other: pictures go through a triple
// buffer, keyboard bytes through a queue that wakes a waiting game, sound
// through the speaker renderer on SDL's audio thread.
#pragma once

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "hosts/common/held_keys.h"
#include "hosts/common/key_actions.h"
#include "hosts/desktop/console.h"
#include "hosts/desktop/frame_exchange.h"
#include "hosts/desktop/gamepads.h"
#include "hosts/desktop/key_queue.h"
#include "hosts/desktop/key_translation.h"
#include "hosts/desktop/presenter.h"
#include "hosts/desktop/sound_keeper.h"
#include "hosts/desktop/speaker_output.h"
#include "platform/machine.h"

namespace velota {

// How the desktop shows and sounds the game; none of it changes the game.
struct DesktopOptions {
  bool fullscreen = false;
  bool sharp = false;  // nearest-neighbour scaling only
  bool mute = false;
  int volume = 100;                  // percent of the speaker's full level
  std::optional<WindowSize> window;  // the first size; none: what fits the desktop
  KeyMap keys;                       // the player's keys, told to the game as the PC's
};

// What the game thread was doing when a key came: a clock wait (at play,
// between frames) and a wait for one key (the story after a lost game, the
// pause) end on it; a press that comes in a tone or count wait, which read
// no keys, waits for the game to read the keyboard again.
enum class GameAt { work, clock_wait, one_key_wait, deaf_wait };

// Watches the way of keys and pictures through the machine, for figures.
// Each call comes on the thread named.
class DesktopObserver {
 public:
  virtual ~DesktopObserver() = default;
  virtual void key_event(Nanoseconds /*at*/, GameAt /*game*/) {}  // window
  virtual void keyboard_read(Nanoseconds /*at*/) {}  // game: each read, with a byte or none
  virtual void key_byte_taken(Nanoseconds /*at*/, std::uint8_t /*byte*/) {}          // game
  virtual void waiting_for_key(int /*scan_code*/) {}                                 // game
  virtual void frame_presented(const KeptPicture& /*frame*/, Nanoseconds /*at*/) {}  // window
};

// The id of the game's menu entry (packaging/org.velota.Velota.desktop),
// which the window's class and app id bear.
inline constexpr const char* kDesktopId = "org.velota.Velota";

// SDL itself, for as long as the machine lives.
class SdlLibrary {
 public:
  SdlLibrary();
  ~SdlLibrary();
  SdlLibrary(const SdlLibrary&) = delete;
  SdlLibrary& operator=(const SdlLibrary&) = delete;
  bool video() const { return video_; }
  // Gamepads are a comfort, started once the window has its first picture.
  void start_gamepads();
  const std::string& video_problem() const { return video_problem_; }
  // SDL is not shut down at the end (see ~SdlMachine).
  void leave_running() { left_running_ = true; }

 private:
  bool video_ = false;
  std::string video_problem_;
  bool left_running_ = false;
};

class SdlMachine : public Machine {
 public:
  // On the thread that is to own SDL. Opens the window, and the sound
  // device and the gamepads once the first picture is presented (at once
  // without a window); where the window or the sound cannot be had, says
  // why on standard error (see problems).
  explicit SdlMachine(const DesktopOptions& options);
  ~SdlMachine() override;

  // Machine, on the game thread.
  // The game's time, which stands at a wait's deadline while the game
  // catches up on waits it slept through (KeyQueue); the other threads,
  // and what the game hands them, go by the host's clock (keys().now()).
  Nanoseconds now() override { return keys_.game_now(); }
  double start_time_of_day() override { return start_time_of_day_; }
  void wait(Nanoseconds deadline, WaitFor why, int key = 0) override;
  std::optional<std::uint8_t> keyboard_byte() override;
  void key_entry_read(int code) override { keys_.entry_read(code); }
  void key_wait_begins(int code) override { keys_.key_wait(code); }
  void nothing_due_before(Nanoseconds at) override { keys_.nothing_due_before(at); }
  bool can_show(int width, int height) override;
  void show(const Picture& picture) override;
  void speaker(std::span<const SpeakerChange> changes) override;
  void write_output(std::string_view bytes) override { console_.write_output(bytes); }
  bool console_is_interactive() override { return console_.interactive(); }
  void discard_typed_keys() override { console_.discard_typed_keys(); }
  void read_key() override { console_.read_key(); }
  void record_ends_in(EndRecord* ends) override { ends_ = ends; }

  // After the game: whether a picture of it reached the window (a game
  // without one, say without a display, is not a game to keep).
  bool showed_a_picture() const { return shown_any_ && presenter_ != nullptr; }

  // On the owning thread: handles the window's events and presents the
  // newest picture until game_finished().
  void run_window();
  // On the owning thread, when the window can no longer be served (the
  // display's connection is gone): ends the game as request_end() does,
  // without the window, and waits up to `limit` for it to finish. Whether
  // it did.
  bool end_without_window(Nanoseconds limit);
  // Any thread.
  void game_finished();
  // Ends the game as Escape does (the window closed, Ctrl+C): Escape goes
  // down and up; a game that has not ended half a second later is ended
  // from its next wait. The run's ending is then closed.
  void request_end();

  void set_observer(DesktopObserver* observer) { observer_ = observer; }
  Console& console() { return console_; }
  SDL_Window* window() const { return presenter_ ? presenter_->window() : nullptr; }
  const Presenter* presenter() const { return presenter_.get(); }
  const SpeakerOutput* sound() const { return sound_ ? sound_->output() : nullptr; }
  const KeyQueue& keys() const { return keys_; }
  // Whether the game had to be ended from its wait (after run_window).
  bool ended_by_force() const { return game_ended_by_force_; }

 private:
  // Wakes run_window, which looks at the frames, the end and the game's
  // finish after every batch of events.
  void wake();
  // Where SDL adds an event to its queue, before anything wakes for it
  // (SDL_SetEventFilter): a key's auto-repeat, and the window system's
  // events other than the one that may say the window has a new size, are
  // dropped there; the X server sends many of both while a key is held.
  static int SDLCALL keep_event(void* machine, SDL_Event* event);
  // Says what the window did, under VELOTA_TRACE_START (start_trace.h).
  void stamp_end() const;
  // Game thread: records the end as closed once an end was requested.
  void note_end_request();
  void handle(const SDL_Event& event);
  void handle_key(const SDL_KeyboardEvent& key, bool down);
  void handle_window(const SDL_WindowEvent& window);
  void apply(const Gamepads::Effect& effect);
  void begin_end();
  void step_end();
  void present_newest();
  // What the first picture need not wait for: the sound and the gamepads.
  void open_after_first_picture();
  int next_timeout_ms() const;

  SdlLibrary sdl_;
  const std::chrono::steady_clock::time_point epoch_;
  double start_time_of_day_ = 0.0;
  KeyQueue keys_;
  Console console_;
  FrameExchange frames_;
  std::unique_ptr<Presenter> presenter_;
  // Opened once the first picture is presented, on a thread of its own;
  // none when muted.
  std::unique_ptr<SoundKeeper> sound_;
  bool after_first_picture_ = false;  // the owning thread's
  DesktopObserver* observer_ = nullptr;
  Uint32 wake_event_ = 0;

  // Owning thread only.
  HeldKeys held_;                             // the keyboard's keys and the gamepads'
  int keys_pressed_ = 0, keys_released_ = 0;  // the keyboard's, as the game got them
  MappedKeyboard keyboard_;
  Gamepads pads_;
  bool presented_any_ = false;
  const KeptPicture* shown_ =
      nullptr;  // the frame on the screen, kept by frames_ until the next take
  Nanoseconds last_present_ = 0;
  Nanoseconds present_interval_ = 0;  // at least this long between two presents
  std::optional<Nanoseconds> end_since_;
  bool game_ended_by_force_ = false;

  bool end_noted_ = false;                     // game thread only
  EndRecord* ends_ = nullptr;                  // the run's, game thread only
  bool shown_any_ = false;                     // game thread only
  std::atomic<GameAt> game_at_{GameAt::work};  // set by the game thread, for the observer

  std::atomic<std::uint64_t> repeats_dropped_{0};  // by keep_event
  std::atomic<bool> finished_{false};
  std::atomic<bool> end_requested_{false};
};

}  // namespace velota
