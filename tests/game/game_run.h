// One run of the whole game in-process on the simulated machine, driven by
// a key script per frame, with the state, the tones and the times of every
// frame kept for the test to look at.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "game/game_state.h"
#include "game/main_program.h"
#include "hosts/common/system.h"
#include "hosts/sim/sim_machine.h"
#include "input/scancodes.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "tests/support/game_data.h"

namespace velota::testing {

// The simulated machine with keys that arrive at given times, for what
// happens inside a frame (the pause); the game sees them at its next wait.
class TimedKeyMachine : public SimMachine {
 public:
  using SimMachine::SimMachine;

  void send_at(Nanoseconds at, Key key, bool pressed) {
    events_.insert({at, set1_bytes(key, pressed)});
  }

  void wait(Nanoseconds deadline, WaitFor why, int key = 0) override {
    deliver_due();
    if (!events_.empty() && events_.begin()->first < deadline) {
      SimMachine::wait(events_.begin()->first, why, key);
      deliver_due();
      return;
    }
    SimMachine::wait(deadline, why, key);
  }

 private:
  void deliver_due() {
    while (!events_.empty() && events_.begin()->first <= now()) {
      send_keyboard_bytes(events_.begin()->second);
      events_.erase(events_.begin());
    }
  }
  std::multimap<Nanoseconds, std::vector<std::uint8_t>> events_;
};

// The scalars and arrays of the state after a frame, and when it ran.
struct FrameRecord {
  int frame = 0;
  Nanoseconds started = 0, ended = 0;
  std::int16_t player_x, jump_height, jump_phase, jump_active, taxi_x, taxi_active, player_zone,
      hazard_cooldown, lives, energy;
  float base_delay, score, speed_up, scene_speed_up;
  std::array<std::int16_t, 4> shot_x, shot_y;
  std::array<std::int16_t, 9> tile_state;
  std::array<ColourValue, 16> palette;
};

struct ToneRecord {
  int frame;  // the frame it was played in; 0 outside frames
  int frequency;
  int periods;
};

// The outcome 0..16 of frame n of a run started at this time of day, as the
// game draws it (the generator is seeded with the clock at start-up).
inline std::vector<int> random_outcomes(double start_time_of_day, int frames) {
  SimMachine::Options options;
  options.start_time_of_day = start_time_of_day;
  SimMachine machine(options);
  Clock clock(machine);
  Random random;
  random.seed_random(clock.timer_seconds());
  std::vector<int> outcomes;
  for (int i = 0; i < frames; ++i) {
    outcomes.push_back(static_cast<int>(std::floor(double{random.random_unit()} * 17.0)));
  }
  return outcomes;
}

// A start time of day, from `from` on in steps of a clock tick, whose first
// `frames` outcomes avoid all of `avoided` (the taxi's 5, 6, 14, say).
inline double start_time_avoiding(std::vector<int> avoided, int frames, double from = 36000.0) {
  for (int i = 0; i < 100000; ++i) {
    const double t = from + 0.055 * i;
    const std::vector<int> outcomes = random_outcomes(t, frames);
    const bool clear = std::none_of(outcomes.begin(), outcomes.end(), [&](int o) {
      return std::find(avoided.begin(), avoided.end(), o) != avoided.end();
    });
    if (clear) return t;
  }
  return from;
}

inline const std::vector<int> kTaxiOutcomes{5, 6, 14};

class GameRun : public GameHooks, public ToneObserver {
 public:
  struct Setup {
    double start_time_of_day = 43200.0;
    bool interactive = false;
    bool no_hazards = false;                    // keep hazard_cooldown from reaching 0
    int stop_after = 30;                        // Escape after this frame
    Nanoseconds time_limit = 3600'000'000'000;  // Escape after this much virtual time
  };

  explicit GameRun(const Setup& setup) : setup_(setup) {
    write_game_data(dir_.path());
    SimMachine::Options options;
    options.start_time_of_day = setup.start_time_of_day;
    options.interactive = setup.interactive;
    machine_ = std::make_unique<TimedKeyMachine>(options);
  }
  GameRun() : GameRun(Setup{}) {}

  const std::filesystem::path& data() const { return dir_.path(); }
  TimedKeyMachine& machine() { return *machine_; }
  System& system() { return *system_; }

  // Key script: the bytes go out just before the frame.
  void press(int frame, Key key) { script_[frame].push_back({key, true}); }
  void release(int frame, Key key) { script_[frame].push_back({key, false}); }
  // Held from frame `from` through frame `to`.
  void hold(int from, int to, Key key) {
    press(from, key);
    release(to + 1, key);
  }

  // Test set-up of the state just before a frame.
  std::function<void(int frame, GameState&)> prepare;
  // Called after each frame with the state.
  std::function<void(int frame, const GameState&)> check;

  // Called at every picture the monitor is given.
  std::function<void(const ShownPicture&)> on_show;

  Ending run() {
    machine_->on_show([this](const ShownPicture& picture) {
      ++shows_[current_frame_];
      if (on_show) on_show(picture);
    });
    system_ = std::make_unique<System>(*machine_, dir_.path());
    system_->tone.set_observer(this);
    return system_->run(this);
  }

  const FrameRecord& at(int frame) const { return frames_.at(static_cast<std::size_t>(frame - 1)); }
  int frames_run() const { return static_cast<int>(frames_.size()); }
  const std::vector<ToneRecord>& tones() const { return tones_; }
  std::vector<int> tones_of(int frame) const {
    std::vector<int> out;
    for (const ToneRecord& t : tones_) {
      if (t.frame == frame) out.push_back(t.frequency);
    }
    return out;
  }
  std::vector<int> periods_of(int frame) const {
    std::vector<int> out;
    for (const ToneRecord& t : tones_) {
      if (t.frame == frame) out.push_back(t.periods);
    }
    return out;
  }
  // Pictures shown during the frame (page copies and palette changes).
  int shows_in(int frame) const {
    const auto it = shows_.find(frame);
    return it == shows_.end() ? 0 : it->second;
  }
  // The attribute of page 0 at (x, y) as it was shown after the frame.
  int shown_after(int frame, int x, int y) const {
    return shown_page(frame)[static_cast<std::size_t>(y * 640 + x)];
  }
  const std::vector<std::uint8_t>& shown_page(int frame) const {
    return shown_.at(static_cast<std::size_t>(frame - 1));
  }
  void keep_pages() { keep_pages_ = true; }

  // GameHooks
  void before_frame(int frame) override {
    current_frame_ = frame;
    started_ = machine_->now();
    for (const auto& [key, pressed] : script_[frame]) {
      machine_->send_keyboard_bytes(set1_bytes(key, pressed));
    }
  }
  void prepare_frame(int frame, GameState& state) override {
    if (setup_.no_hazards) state.hazard_cooldown = 2;
    if (prepare) prepare(frame, state);
  }
  void after_frame(int frame, const GameState& s) override {
    FrameRecord r{};
    r.frame = frame;
    r.started = started_;
    r.ended = machine_->now();
    r.player_x = s.player_x;
    r.jump_height = s.jump_height;
    r.jump_phase = s.jump_phase;
    r.jump_active = s.jump_active;
    r.taxi_x = s.taxi_x;
    r.taxi_active = s.taxi_active;
    r.player_zone = s.player_zone;
    r.hazard_cooldown = s.hazard_cooldown;
    r.lives = s.lives;
    r.energy = s.energy;
    r.base_delay = s.base_delay;
    r.score = s.score;
    r.speed_up = s.speed_up;
    r.scene_speed_up = s.scene_speed_up;
    r.shot_x = s.shot_x;
    r.shot_y = s.shot_y;
    r.tile_state = s.tile_state;
    r.palette = system_->display.state().palette;
    frames_.push_back(r);
    if (keep_pages_) {
      auto page = system_->display.page(0);
      shown_.emplace_back(page.begin(), page.end());
    }
    current_frame_ = 0;
    if (check) check(frame, s);
  }
  void end_of_pass(int frames) override {
    const bool time_up = machine_->now() > setup_.time_limit;
    if ((frames >= setup_.stop_after || time_up) && !escape_sent_) {
      machine_->send_keyboard_bytes(set1_bytes(Key::escape, true));
      escape_sent_ = true;
    }
  }

  // ToneObserver
  void tone_queued(int frequency, int periods, std::int64_t) override {
    tones_.push_back({current_frame_, frequency, periods});
  }
  void tone_stopped(std::int64_t) override {}

 private:
  Setup setup_;
  TempDir dir_;
  std::unique_ptr<TimedKeyMachine> machine_;
  std::unique_ptr<System> system_;
  std::map<int, std::vector<std::pair<Key, bool>>> script_;
  std::vector<FrameRecord> frames_;
  std::vector<ToneRecord> tones_;
  std::map<int, int> shows_;
  std::vector<std::vector<std::uint8_t>> shown_;
  bool keep_pages_ = false;
  bool escape_sent_ = false;
  int current_frame_ = 0;
  Nanoseconds started_ = 0;
};

// A run with no taxi and no hazard for `frames` frames, then Escape.
inline GameRun::Setup quiet(int frames) {
  GameRun::Setup setup;
  setup.start_time_of_day = start_time_avoiding(kTaxiOutcomes, frames);
  setup.no_hazards = true;
  setup.stop_after = frames;
  return setup;
}

// The state just before `frame` set for a bomb to burn the taxi right in
// front of it, with the score at `score`: from 2500 points on, that wins.
inline std::function<void(int frame, GameState&)> taxi_burnt_at(int frame, float score = 2500.0f) {
  return [frame, score](int f, GameState& s) {
    if (f != frame) return;
    s.score = score;
    s.taxi_active = 1;
    s.taxi_x = 300;
    s.shot_x[1] = 301;
  };
}

// The frequencies of a falling tone loop: from `first` down by `step` while >= `lowest`.
inline std::vector<int> falling_tones(int first, int step, int lowest) {
  std::vector<int> tones;
  for (int f = first; f >= lowest; f -= step) tones.push_back(f);
  return tones;
}

}  // namespace velota::testing
