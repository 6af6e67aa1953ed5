// For the end-to-end tests: velota-sim run as a child process on a data
// directory of small pictures, its JSON Lines logs read back, the random
// outcomes of a start time foreseen with the game's own generator, and a
// player that stands at the left end of the road and plans, from those
// outcomes, the keys that jump every hazard and burn every taxi.
#pragma once

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/sim/sim_machine.h"
#include "lib/png/png_io.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "tests/support/child_process.h"
#include "tests/support/game_data.h"

namespace velota {
// Colours in test messages.
inline std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << '(' << int{c.r} << ',' << int{c.g} << ',' << int{c.b} << ')';
}
}  // namespace velota

namespace velota::testing {

// ---------------------------------------------------------------- the child

using SimRun = ChildRun;

inline std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs velota-sim with these arguments to its end.
inline SimRun run_sim(const std::vector<std::string>& args) {
  std::vector<std::string> argv{VELOTA_SIM_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_child(argv);
}

// ----------------------------------------------------------- JSON Lines

// One value of the runner's flat objects: a number (kept as its text, so a
// real reads back to its exact 32-bit value), a string or an array of integers.
struct JsonValue {
  std::string text;
  std::vector<long long> items;

  long long i() const { return std::stoll(text); }
  float f() const { return std::strtof(text.c_str(), nullptr); }
  double d() const { return std::strtod(text.c_str(), nullptr); }
};

using JsonObject = std::map<std::string, JsonValue>;

inline JsonObject parse_json_object(const std::string& line) {
  JsonObject object;
  std::size_t i = 0;
  auto fail = [&]() { throw std::runtime_error("not a runner object: " + line); };
  auto expect = [&](char c) {
    if (i >= line.size() || line[i] != c) fail();
    ++i;
  };
  auto string_at = [&]() {
    expect('"');
    const std::size_t end = line.find('"', i);
    if (end == std::string::npos) fail();
    std::string s = line.substr(i, end - i);
    i = end + 1;
    return s;
  };
  auto number_at = [&]() {
    const std::size_t start = i;
    while (i < line.size() &&
           std::string_view("-+.eE0123456789").find(line[i]) != std::string_view::npos) {
      ++i;
    }
    if (i == start) fail();
    return line.substr(start, i - start);
  };
  expect('{');
  while (i < line.size() && line[i] != '}') {
    if (!object.empty()) expect(',');
    const std::string name = string_at();
    expect(':');
    JsonValue value;
    if (line[i] == '"') {
      value.text = string_at();
    } else if (line[i] == '[') {
      ++i;
      while (line[i] != ']') {
        if (!value.items.empty()) expect(',');
        value.items.push_back(std::stoll(number_at()));
      }
      ++i;
    } else {
      value.text = number_at();
    }
    object[name] = value;
  }
  expect('}');
  return object;
}

inline std::vector<JsonObject> read_json_lines(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<JsonObject> objects;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) objects.push_back(parse_json_object(line));
  }
  return objects;
}

// The --state log split into its header, its frames (frames[n - 1] is frame n) and its end.
struct StateLog {
  JsonObject header;
  std::vector<JsonObject> frames;
  std::optional<JsonObject> end;

  const JsonObject& at(int frame) const { return frames.at(static_cast<std::size_t>(frame - 1)); }
  long long get(int frame, const std::string& field) const { return at(frame).at(field).i(); }
  float real(int frame, const std::string& field) const { return at(frame).at(field).f(); }
  std::string end_reason() const { return end ? end->at("end").text : "(none)"; }
};

inline StateLog read_state_log(const std::filesystem::path& path) {
  StateLog log;
  std::vector<JsonObject> objects = read_json_lines(path);
  if (objects.empty()) return log;
  log.header = objects.front();
  for (std::size_t k = 1; k < objects.size(); ++k) {
    if (objects[k].count("end")) {
      log.end = objects[k];
    } else {
      log.frames.push_back(objects[k]);
    }
  }
  return log;
}

struct ToneLine {
  int frame = 0;
  int freq = 0;  // 0 for a stop
  int periods = 0;
  long long start = 0;  // the period it starts in, or the period of the stop
};

inline std::vector<ToneLine> read_tone_log(const std::filesystem::path& path) {
  std::vector<ToneLine> tones;
  for (const JsonObject& o : read_json_lines(path)) {
    ToneLine t;
    t.frame = static_cast<int>(o.at("frame").i());
    if (o.count("stop")) {
      t.start = o.at("stop").i();
    } else {
      t.freq = static_cast<int>(o.at("freq").i());
      t.periods = static_cast<int>(o.at("periods").i());
      t.start = o.at("start").i();
    }
    tones.push_back(t);
  }
  return tones;
}

inline std::vector<int> freqs_in(const std::vector<ToneLine>& tones, int frame) {
  std::vector<int> out;
  for (const ToneLine& t : tones) {
    if (t.frame == frame && t.freq != 0) out.push_back(t.freq);
  }
  return out;
}

// ---------------------------------------------------------------- screens

// A screen the runner wrote; an empty image when it cannot be read.
inline RgbaImage read_screen(const std::filesystem::path& path) {
  return read_png_rgba(path).value_or(RgbaImage{});
}

inline Rgb pixel(const RgbaImage& image, int x, int y) {
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return Rgb{1, 2, 3};
  const std::size_t at = (static_cast<std::size_t>(y) * image.width + x) * 4;
  return Rgb{image.rgba[at], image.rgba[at + 1], image.rgba[at + 2]};
}

// ------------------------------------------------------------ randomness

// The seed the game takes at start-up: the clock at the machine's start.
inline float start_seed(double start_time_of_day) {
  SimMachine::Options options;
  options.start_time_of_day = start_time_of_day;
  SimMachine machine(options);
  return Clock(machine).timer_seconds();
}

// outcomes[n] is the random outcome 0..16 of frame n (outcomes[0] unused):
// the game draws one value a frame, whatever the keys.
inline std::vector<int> random_outcomes(double start_time_of_day, int frames) {
  Random random;
  random.seed_random(start_seed(start_time_of_day));
  std::vector<int> outcomes{-1};
  for (int n = 1; n <= frames; ++n) {
    outcomes.push_back(static_cast<int>(std::floor(double{random.random_unit()} * 17.0)));
  }
  return outcomes;
}

inline bool brings_hazard(int outcome) { return outcome >= 9 && outcome <= 11; }
inline bool brings_taxi(int outcome) { return outcome == 14 || outcome == 5 || outcome == 6; }

// The first start time, from `from` on in steps of 0.05 s, whose first
// `frames` outcomes satisfy `wanted`.
inline double find_start_time(int frames,
                              const std::function<bool(const std::vector<int>&)>& wanted,
                              double from = 30000.0) {
  for (int k = 0; k < 1'000'000; ++k) {
    const double t = from + 0.05 * k;
    if (t >= 86000.0) break;
    if (wanted(random_outcomes(t, frames))) return t;
  }
  throw std::runtime_error("no start time gives the outcomes wanted");
}

// --------------------------------------------------------- key scripts

// Keys by frame, written as a key script.
class ScriptBuilder {
 public:
  ScriptBuilder& hold(int first, int last, const std::string& key) {
    lines_ << first << '-' << last << ' ' << key << '\n';
    return *this;
  }
  ScriptBuilder& at(int frame, const std::string& key) { return hold(frame, frame, key); }
  ScriptBuilder& text(const std::string& lines) {
    lines_ << lines;
    return *this;
  }
  std::string str() const { return lines_.str(); }
  void write(const std::filesystem::path& path) const { write_file(path, str()); }

 private:
  std::ostringstream lines_;
};

// -------------------------------------------------- the planning player

// What a player who stays at the left end of the road (player_x 1, zone 1)
// can foresee from the outcomes alone: the frames in which hazards pass its
// zone and taxis arrive, and the keys that deal with them. Jumps start in
// the frame the hazard stands in the player's zone (in the air for that
// frame and two more, landing in the fourth); a throw needs the player on
// the road in the frame before (a throw from the air flies over the taxi).
struct DefencePlan {
  struct Hazard {
    int placed = 0;
    int passes = 0;  // the frame it stands in zone 1 (hazard_hit and jump_bonus see it)
    bool jumped = false;
    bool removed = false;  // cleared from the road by a crash or a restart first
  };
  struct Taxi {
    int arrives = 0;
    int thrown_at = 0;  // 0: no throw
    int burns = 0;      // the frame a shot burns it, or 0
    int crashes = 0;    // the frame it reaches the player, or 0
  };
  struct Frame {
    bool up = false;
    bool alt = false;
    float score = 0.0f;  // after the frame
    int lives = 10;
    int energy = 150;
    bool game_over = false;  // game_over ran in this frame
  };

  std::vector<Hazard> hazards;
  std::vector<Taxi> taxis;
  std::vector<Frame> frames;  // frames[n], n from 1
  int won_at = 0;             // the frame whose burnt taxi wins, or 0

  // The keys as a script, Space held in every frame so that a game over or
  // the closing picture never waits; or only through frame `space_through`,
  // so that the closing picture waits for it (to the runner's --max-wait).
  std::string script(int space_through = 0) const {
    ScriptBuilder b;
    b.hold(1, space_through > 0 ? space_through : static_cast<int>(frames.size()) + 100, "space");
    for (std::size_t n = 1; n < frames.size(); ++n) {
      if (frames[n].up) b.at(static_cast<int>(n), "up");
      if (frames[n].alt) b.at(static_cast<int>(n), "alt");
    }
    return b.str();
  }
};

struct DefenceChoices {
  int frames = 100;               // plan this many frames (or to the win)
  int defend_until = 1 << 30;     // after this frame the player does nothing
  std::function<bool(int)> jump;  // jump the k-th hazard (from 0)? all when empty
  std::function<bool(int)> burn;  // burn the k-th taxi? all when empty
};

inline DefencePlan plan_defence(const std::vector<int>& outcomes, const DefenceChoices& choices) {
  DefencePlan plan;
  plan.frames.resize(static_cast<std::size_t>(choices.frames) + 1);
  int cooldown = 0;
  int taxi = -1;  // index of the taxi on the road
  int jump_start = -100;
  float score = 0.0f;
  int lives = 10;
  int energy = 150;
  auto in_air_after = [&](int n) { return n >= jump_start && n <= jump_start + 2; };
  for (int n = 1; n <= choices.frames; ++n) {
    DefencePlan::Frame& f = plan.frames[static_cast<std::size_t>(n)];
    const bool defending = n <= choices.defend_until;
    const int r = outcomes.at(static_cast<std::size_t>(n));

    // fire_shot: a throw at a taxi on the road (or arriving in this frame),
    // from the road, not in frame 1 (player_x is still 0 then).
    const bool arrives_now = taxi < 0 && brings_taxi(r);
    const int target = taxi >= 0 ? taxi : (arrives_now ? static_cast<int>(plan.taxis.size()) : -1);
    const bool wanted = target >= 0 && (!choices.burn || choices.burn(target));
    const bool thrown = target >= 0 && target < static_cast<int>(plan.taxis.size())
                            ? plan.taxis[static_cast<std::size_t>(target)].thrown_at != 0
                            : false;
    if (defending && wanted && !thrown && n >= 2 && !in_air_after(n - 1)) f.alt = true;

    // jump: a jump for a hazard that stands in zone 1 in this frame.
    for (std::size_t k = 0; k < plan.hazards.size(); ++k) {
      DefencePlan::Hazard& h = plan.hazards[k];
      if (h.passes == n && !h.removed && defending &&
          (!choices.jump || choices.jump(static_cast<int>(k)))) {
        f.up = true;
        jump_start = n;
      }
    }
    // hazard_cooldown_and_new_hazard.
    if (cooldown != 0) ++cooldown;
    if (cooldown >= 5) cooldown = 0;
    if (brings_hazard(r) && cooldown == 0) {
      plan.hazards.push_back({n, n + 6, false, false});
      cooldown = 1;
    }
    // new_taxi.
    if (arrives_now) {
      taxi = static_cast<int>(plan.taxis.size());
      plan.taxis.push_back({n, 0, 0, 0});
    }
    if (f.alt && taxi >= 0) plan.taxis[static_cast<std::size_t>(taxi)].thrown_at = n;
    // shot_hits: the shot, thrown from 1, is drawn at 151 + 50 per frame; the
    // taxi has moved to 450 - 50 per frame since its arrival.
    if (taxi >= 0) {
      DefencePlan::Taxi& t = plan.taxis[static_cast<std::size_t>(taxi)];
      if (t.thrown_at != 0 && 151 + 50 * (n - t.thrown_at) >= 450 - 50 * (n - t.arrives)) {
        t.burns = n;
        taxi = -1;
        if (score >= 2500.0f) {
          plan.won_at = n;
          plan.frames.resize(static_cast<std::size_t>(n) + 1);
          return plan;
        }
        score += 10.0f;
      }
    }
    // status_display: the game over test, with the lives as the last frame left them.
    if (lives <= 0) {
      f.game_over = true;
      lives = 10;
      energy = 150;
      score = 0.0f;
      taxi = -1;
      for (DefencePlan::Hazard& h : plan.hazards) {
        if (h.placed <= n && h.passes >= n && !h.removed) h.removed = true;
      }
    }
    // hazard_hit and jump_bonus.
    for (DefencePlan::Hazard& h : plan.hazards) {
      if (h.passes != n || h.removed) continue;
      if (in_air_after(n)) {
        h.jumped = true;
        score += 5.0f;
      } else {
        energy -= 25;
        if (energy <= 1) {
          --lives;
          energy = 150;
        }
      }
    }
    // taxi_reaches_player: from 1 the taxi reaches the player in its eighth frame.
    if (taxi >= 0 && n - plan.taxis[static_cast<std::size_t>(taxi)].arrives == 7) {
      plan.taxis[static_cast<std::size_t>(taxi)].crashes = n;
      taxi = -1;
      --lives;
      energy = 150;
      for (DefencePlan::Hazard& h : plan.hazards) {
        if (h.placed <= n && h.passes > n) h.removed = true;
      }
    }
    f.score = score;
    f.lives = lives;
    f.energy = energy;
  }
  return plan;
}

// A data directory with every picture, and the files of a run beside it.
class SimWorkspace {
 public:
  SimWorkspace() {
    std::filesystem::create_directory(data());
    write_game_data(data());
  }
  std::filesystem::path data() const { return dir_.path() / "data"; }
  std::filesystem::path file(const std::string& name) const { return dir_.path() / name; }
  const std::filesystem::path& path() const { return dir_.path(); }

  // velota-sim on the data directory with these keys and options, logging
  // the state and the tones.
  SimRun run(const std::string& keys, std::vector<std::string> options) const {
    write_file(file("keys.txt"), keys);
    std::vector<std::string> args{"--data",  data().string(),
                                  "--keys",  file("keys.txt").string(),
                                  "--state", file("state.jsonl").string(),
                                  "--tones", file("tones.jsonl").string()};
    args.insert(args.end(), options.begin(), options.end());
    return run_sim(args);
  }
  StateLog state() const { return read_state_log(file("state.jsonl")); }
  std::vector<ToneLine> tones() const { return read_tone_log(file("tones.jsonl")); }

 private:
  TempDir dir_;
};

// Records a game of 300 frames that the planning player defends, started at
// the runner's default time of day (noon), to `vrec` in the workspace: a
// run with a best score above 0.
inline SimRun record_defended_game(const SimWorkspace& w, const std::string& vrec) {
  constexpr double kStart = 43200.0;
  DefenceChoices choices;
  choices.frames = 300;
  const DefencePlan plan = plan_defence(random_outcomes(kStart, choices.frames), choices);
  return w.run(plan.script(), {"--frames", "300", "--record", w.file(vrec).string()});
}

// The best score a recording states, as written there.
inline std::string stated_best(const std::string& recording) {
  const std::size_t at = recording.find(" best ") + 6;
  return recording.substr(at, recording.find(' ', at) - at);
}

// The recording with its stated best score boasted: a 9 put in front.
inline std::string with_best_boasted(std::string recording) {
  // One character inserted: GCC 12 at -O3 warns falsely on inserting a "...".
  recording.insert(recording.find(" best ") + 6, 1, '9');
  return recording;
}

inline std::string seconds_text(double t) {
  std::ostringstream s;
  s.precision(17);
  s << t;
  return s.str();
}

}  // namespace velota::testing
