#include "hosts/desktop/sdl_machine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "hosts/desktop/quiet_standard_error.h"
#include "hosts/desktop/screenshots.h"
#include "hosts/desktop/start_environment.h"
#include "hosts/desktop/start_trace.h"
#include "hosts/desktop/user_folders.h"
#include "hosts/desktop/window_area.h"
#include "hosts/desktop/window_system.h"
#include "platform/failure.h"

namespace velota {

namespace {

// Escape stays held until the program ends, so a long frame (a loop of
// tones) cannot miss it; a game that has not ended by then is ended from its
// next wait. A sanitizer build runs the game several times slower, and a
// busy machine slower still: there the grace is longer, so that a game at
// play still ends through Escape.
#if defined(__SANITIZE_ADDRESS__)
#define VELOTA_SLOW_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELOTA_SLOW_BUILD 1
#endif
#endif
#ifdef VELOTA_SLOW_BUILD
constexpr Nanoseconds kEndGrace = 3'000'000'000;
#else
constexpr Nanoseconds kEndGrace = 500'000'000;
#endif

// The window shows itself with the first picture, or at the latest this
// long after the start.
constexpr Nanoseconds kRevealBy = 500'000'000;

// A presenter whose window was destroyed from outside (see ~SdlMachine).
Presenter* abandoned_presenter = nullptr;

bool all_black(const KeptPicture& frame) {
  const std::size_t shown = static_cast<std::size_t>(std::max(0, frame.width)) *
                            static_cast<std::size_t>(std::max(0, frame.height));
  const std::size_t count = std::min(shown, frame.pixels.size());
  return std::none_of(frame.pixels.begin(), frame.pixels.begin() + count, [&](std::uint8_t index) {
    const Rgb& c = frame.palette[index];
    return c.r != 0 || c.g != 0 || c.b != 0;
  });
}

double local_time_of_day(std::chrono::system_clock::time_point at) {
  const std::time_t whole = std::chrono::system_clock::to_time_t(at);
  const std::tm local = local_time(whole);
  const auto since_second = at - std::chrono::system_clock::from_time_t(whole);
  const double fraction = std::chrono::duration<double>(since_second).count();
  return (local.tm_hour * 60.0 + local.tm_min) * 60.0 + local.tm_sec + std::max(0.0, fraction);
}

}  // namespace

SdlLibrary::SdlLibrary() {
  // Ctrl+C and SIGTERM are the program's to handle: they end the game.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The window's class (X) and app id (Wayland) are the menu entry's name,
  // so that a dock shows the running game under the entry's icon. SDL reads
  // them from the environment when it makes the window; one set by the
  // player stays.
  SDL_setenv("SDL_VIDEO_X11_WMCLASS", kDesktopId, 0);
  SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", kDesktopId, 0);
  prepare_start_environment();
  SDL_Init(SDL_INIT_EVENTS);
  start_stamp("sdl events");
  const QuietStandardError quiet;
  watch_window_system_errors();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    video_problem_ = SDL_GetError();
    return;
  }
  start_stamp("sdl video");
  // Without a display SDL may still "open" windows nobody sees; only a
  // player who asks for such a driver (SDL_VIDEODRIVER) gets one.
  const std::string_view driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy") && (asked == nullptr || driver != asked)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    video_problem_ = "no display to show it on";
    return;
  }
  video_ = true;
}

void SdlLibrary::start_gamepads() {
  const QuietStandardError quiet;
  // Without them the keyboard plays as ever.
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
}

SdlLibrary::~SdlLibrary() {
  if (!left_running_) SDL_Quit();
}

SdlMachine::SdlMachine(const DesktopOptions& options)
    : epoch_(std::chrono::steady_clock::now()),
      start_time_of_day_(local_time_of_day(std::chrono::system_clock::now())),
      keys_(epoch_),
      keyboard_(options.keys),
      pads_(options.keys) {
  if (!options.mute) {
    sound_ = std::make_unique<SoundKeeper>([this] { return keys_.now(); }, options.volume);
  }
  wake_event_ = SDL_RegisterEvents(1);
  if (sdl_.video()) {
    std::string problem;
    presenter_ = Presenter::open({options.fullscreen, options.sharp, options.window}, &problem);
    if (!presenter_) std::cerr << "velota: cannot open a window: " << problem << std::endl;
    start_stamp("window");
  } else {
    std::cerr << "velota: cannot open a window: " << sdl_.video_problem() << std::endl;
  }
  if (presenter_) {
    SDL_SetEventFilter(keep_event, this);
    watch_window_loss(presenter_->window());
    drop_key_repeats(presenter_->window());
    SDL_StopTextInput();
    // Never more pictures than the display shows: with vsync that costs no
    // delay, and where vsync is missing or not kept (a virtual display) it
    // saves drawing frames nobody sees. A little under the refresh period,
    // so that a frame due at a refresh is not pushed to the next.
    present_interval_ = 900'000'000 / std::max(1, presenter_->refresh_hz());
  }
  // Without a window there is no first picture to wait for.
  if (!presenter_) open_after_first_picture();
}

SdlMachine::~SdlMachine() {
  SDL_EventFilter filter = nullptr;
  void* owner = nullptr;
  if (SDL_GetEventFilter(&filter, &owner) == SDL_TRUE && owner == this) {
    SDL_SetEventFilter(nullptr, nullptr);
  }
  sound_.reset();
  if (window_lost()) {
    // SDL hides a window before destroying it and waits for the X server
    // to say it is unmapped, which a window already gone never is: the
    // window, and SDL with it, are left to the end of the process (held
    // here, so they are not leaks).
    abandoned_presenter = presenter_.release();
    sdl_.leave_running();
    return;
  }
  presenter_.reset();
}

// ---- The game thread ----

void SdlMachine::wait(Nanoseconds deadline, WaitFor why, int key) {
  if (why == WaitFor::key && observer_) observer_->waiting_for_key(key);
  game_at_.store(why == WaitFor::clock ? GameAt::clock_wait
                 : why == WaitFor::key ? GameAt::one_key_wait
                                       : GameAt::deaf_wait,
                 std::memory_order_relaxed);
  try {
    keys_.wait(deadline, why);
  } catch (const ProgramEnd&) {
    game_at_.store(GameAt::work, std::memory_order_relaxed);
    note_end_request();
    throw;
  }
  game_at_.store(GameAt::work, std::memory_order_relaxed);
  note_end_request();
}

std::optional<std::uint8_t> SdlMachine::keyboard_byte() {
  std::optional<std::uint8_t> byte;
  try {
    byte = keys_.pop();
  } catch (const ProgramEnd&) {
    note_end_request();
    throw;
  }
  note_end_request();
  if (observer_) {
    const Nanoseconds t = keys_.now();
    observer_->keyboard_read(t);
    if (byte) observer_->key_byte_taken(t, *byte);
  }
  return byte;
}

void SdlMachine::note_end_request() {
  // The end is recorded on the game thread, the only one that touches it:
  // the Escape sent for the request and the forced end both reach the game
  // through here, so the game cannot end for them before this has run.
  if (end_noted_ || !end_requested_.load(std::memory_order_relaxed)) return;
  end_noted_ = true;
  if (ends_) ends_->record({EndReason::closed});
}

bool SdlMachine::can_show(int /*width*/, int /*height*/) { return presenter_ != nullptr; }

void SdlMachine::show(const Picture& picture) {
  if (!shown_any_) start_stamp("first picture");
  shown_any_ = true;
  if (frames_.publish(picture, keys_.now())) wake();
}

void SdlMachine::speaker(std::span<const SpeakerChange> changes) {
  if (sound_) sound_->schedule(changes);
}

// ---- Any thread ----

void SdlMachine::wake() {
  if (wake_event_ == static_cast<Uint32>(-1)) return;
  SDL_Event event{};
  event.type = wake_event_;
  SDL_PushEvent(&event);
}

void SdlMachine::game_finished() {
  finished_.store(true);
  wake();
}

void SdlMachine::request_end() {
  if (end_requested_.exchange(true)) return;
  console_.end_wait();  // the failure prompt ends at once
  wake();
}

// ---- The thread that owns SDL ----

int SDLCALL SdlMachine::keep_event(void* machine, SDL_Event* event) {
  // Anything queued wakes the window's loop, and SDL on X wakes it with a
  // message sent through the X server: a held key's repeats, some 25 a
  // second, would cost more than the game they play.
  if (event->type == SDL_KEYDOWN && event->key.repeat != 0) {
    static_cast<SdlMachine*>(machine)->repeats_dropped_.fetch_add(1, std::memory_order_relaxed);
    return 0;
  }
  if (event->type == SDL_SYSWMEVENT) return WindowSystemSize::may_change(*event) ? 1 : 0;
  return 1;
}

void SdlMachine::run_window() {
  if (presenter_) presenter_->prepare();
  while (!finished_.load()) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, next_timeout_ms()) != 0) {
      handle(event);
      while (SDL_PollEvent(&event) != 0) handle(event);
    }
    Gamepads::Effect effect;
    pads_.tick(keys_.now(), held_, effect);
    apply(effect);
    // Destroyed from outside: ended as when closed.
    if (window_lost()) request_end();
    if (end_requested_.load() && !end_since_) begin_end();
    step_end();
    present_newest();
    // A game slow to show its first picture still has its window and its
    // sound.
    if (presenter_ && keys_.now() >= kRevealBy) {
      presenter_->reveal();
      open_after_first_picture();
    }
  }
  if (presenter_) presenter_->reveal();  // behind the report, if there is one
  stamp_end();
}

void SdlMachine::stamp_end() const {
  char line[160];
  std::snprintf(line, sizeof line,
                "window: %llu pictures made, %llu presented, %llu again; keys %d down, %d up, "
                "%llu repeats dropped",
                static_cast<unsigned long long>(frames_.published()),
                static_cast<unsigned long long>(presenter_ ? presenter_->presents() : 0),
                static_cast<unsigned long long>(presenter_ ? presenter_->presents_again() : 0),
                keys_pressed_, keys_released_,
                static_cast<unsigned long long>(key_repeats_dropped() +
                                                repeats_dropped_.load(std::memory_order_relaxed)));
  start_stamp(line);
}

int SdlMachine::next_timeout_ms() const {
  Nanoseconds wait = 1'000'000'000;
  const Nanoseconds t = keys_.now();
  if (end_since_) {
    const Nanoseconds next = *end_since_ + kEndGrace;
    if (!game_ended_by_force_) wait = std::min(wait, next - t);
  }
  if (const std::optional<Nanoseconds> pad = pads_.next_tick()) wait = std::min(wait, *pad - t);
  if (present_interval_ > 0) {
    // A frame may be waiting for its turn.
    const Nanoseconds due = last_present_ + present_interval_ - t;
    if (due > 0) wait = std::min(wait, due);
  }
  return static_cast<int>(std::clamp<Nanoseconds>((wait + 999'999) / 1'000'000, 0, 1000));
}

void SdlMachine::handle(const SDL_Event& event) {
  if (presenter_) presenter_->notice(event);
  switch (event.type) {
    case SDL_KEYDOWN:
      handle_key(event.key, true);
      break;
    case SDL_KEYUP:
      handle_key(event.key, false);
      break;
    case SDL_WINDOWEVENT:
      handle_window(event.window);
      break;
    case SDL_QUIT:
      request_end();
      break;
    case SDL_SYSWMEVENT:
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      if (presenter_) presenter_->reset();
      break;
    default: {
      Gamepads::Effect effect;
      if (pads_.handle(event, keys_.now(), held_, effect)) apply(effect);
      break;  // else the wake event: run_window looks at everything after each batch
    }
  }
}

void SdlMachine::apply(const Gamepads::Effect& effect) {
  keys_.push(effect.bytes);
  if (effect.quit) request_end();
}

void SdlMachine::handle_key(const SDL_KeyboardEvent& key, bool down) {
  if (key.repeat != 0) return;  // the game's keyboard repeats nothing
  const SDL_Scancode scancode = key.keysym.scancode;
  // The desktop's own keys: the game never sees them.
  if (scancode == SDL_SCANCODE_F11) {
    if (down && presenter_) presenter_->toggle_fullscreen();
    return;
  }
  if (scancode == SDL_SCANCODE_F12) {
    if (down) std::cerr << save_screenshot(shown_ ? *shown_ : KeptPicture{}) << std::endl;
    return;
  }
  if (down) console_.key_in_window();
  const std::optional<Key> place = pc_key(scancode);
  if (!place) return;
  if (down && observer_)
    observer_->key_event(keys_.now(), game_at_.load(std::memory_order_relaxed));
  // The player's keys become the PC's here, before the game sees a byte.
  for (const KeyChange& change : keyboard_.place(*place, down)) {
    const std::vector<std::uint8_t> bytes =
        change.down ? held_.press(change.key) : held_.release(change.key);
    if (!bytes.empty()) ++(change.down ? keys_pressed_ : keys_released_);
    keys_.push(bytes);
  }
}

void SdlMachine::handle_window(const SDL_WindowEvent& window) {
  switch (window.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
      // Keys let go while another window has the keyboard would stay held;
      // a tap's release held back for the game goes too.
      keys_.let_go(held_.release_all());
      keyboard_.forget();
      pads_.forget_held();
      if (presenter_) presenter_->set_cursor_hidden(false);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      if (presenter_) presenter_->set_cursor_hidden(true);
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESTORED:
      if (presenter_) presenter_->redraw();
      break;
    case SDL_WINDOWEVENT_CLOSE:
      request_end();
      break;
    default:
      break;
  }
}

bool SdlMachine::end_without_window(Nanoseconds limit) {
  request_end();
  const Nanoseconds until = keys_.now() + limit;
  if (!end_since_) begin_end();
  while (!finished_.load() && keys_.now() < until) {
    step_end();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return finished_.load();
}

void SdlMachine::begin_end() {
  end_since_ = keys_.now();
  keys_.push(held_.press(Key::escape));
}

void SdlMachine::step_end() {
  if (!end_since_ || game_ended_by_force_) return;
  const Nanoseconds since = keys_.now() - *end_since_;
  if (since >= kEndGrace) {
    // The game sits in a wait Escape cannot end (game over, pause, the
    // closing picture): end it from there.
    keys_.end_game();
    game_ended_by_force_ = true;
  }
}

void SdlMachine::present_newest() {
  const Nanoseconds t = keys_.now();
  if (present_interval_ > 0 && presented_any_ && t - last_present_ < present_interval_) return;
  const KeptPicture* frame = frames_.take();
  if (!frame) return;
  shown_ = frame;
  // The window stays hidden through black pictures (a game clears the
  // screen before it draws): shown, one would hold the first picture with
  // something in it back by a refresh.
  if (presenter_ && !presenter_->revealed() && all_black(*frame)) return;
  if (presenter_ && !window_lost()) {
    if (!presenter_->revealed()) {
      presenter_->reveal();
      start_stamp("window shown");
    }
    presenter_->show(*frame);
  }
  const Nanoseconds shown = keys_.now();
  last_present_ = t;
  if (observer_) observer_->frame_presented(*frame, shown);
  if (!presented_any_) start_stamp("first present");
  presented_any_ = true;
  open_after_first_picture();
}

void SdlMachine::open_after_first_picture() {
  if (std::exchange(after_first_picture_, true)) return;
  // The gamepads first: SDL's subsystems are started one thread at a time.
  sdl_.start_gamepads();
  if (sound_) sound_->start();
}

}  // namespace velota
