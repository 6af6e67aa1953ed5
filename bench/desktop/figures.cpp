// Figures of the desktop machine, measured in-process on the real window
// and sound device (or whatever SDL's drivers give): a scene change's load
// and draw, the CPU share of frames that follow each other without pause,
// the closing picture, then the game itself: its start to the first
// picture, CPU share idle at level 1 and walking right, key-to-screen
// latency, wait precision and sound latency. Keys are sent as SDL key
// events, so they take the same way as the player's. The figures as a
// player meets them, from outside the program, are bench/desktop/latency.sh's.
//
// Usage: velota-desktop-figures [--seconds N] [--hold-closing-picture S] [--mute]
// in a directory of game data.
#include <SDL.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <numeric>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "assets/input_file.h"
#include "game/tuning.h"
#include "hosts/common/system.h"
#include "hosts/desktop/sdl_machine.h"
#include "platform/failure.h"
#include "platform/image_buffer.h"
#include "tests/support/sdl_key_events.h"

namespace velota {
namespace {

using SteadyClock = std::chrono::steady_clock;
using testing::send_key;
constexpr double kMs = 1e6;

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct ThreadUse {
  long ticks = 0;     // CPU time in clock ticks
  long switches = 0;  // times it left the processor: its wake-ups, and preemptions
};

// Context switches of one thread, from its status file.
long thread_switches(const std::filesystem::path& task) {
  std::ifstream in(task / "status");
  long switches = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("voluntary_ctxt_switches:") ||
        line.starts_with("nonvoluntary_ctxt_switches:")) {
      switches += std::stol(line.substr(line.find(':') + 1));
    }
  }
  return switches;
}

// CPU ticks and context switches of each thread of the process, by thread name.
std::map<std::string, ThreadUse> thread_ticks() {
  std::map<std::string, ThreadUse> ticks;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream in(task.path() / "stat");
    std::string line;
    std::getline(in, line);
    const auto open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
      if (i == 14) utime = std::stol(field);
      if (i == 15) stime = std::stol(field);
    }
    std::string name = line.substr(open + 1, close - open - 1);
    // Numbered worker threads of one pool count together.
    while (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back()))) name.pop_back();
    ticks[name].ticks += utime + stime;
    ticks[name].switches += thread_switches(task.path());
  }
  return ticks;
}

// CPU share of one core over a stretch of wall time, and which threads took it.
class CpuShare {
 public:
  CpuShare() : cpu_(cpu_seconds()), wall_(SteadyClock::now()), threads_(thread_ticks()) {}
  double percent() const {
    const double wall = std::chrono::duration<double>(SteadyClock::now() - wall_).count();
    return 100.0 * (cpu_seconds() - cpu_) / wall;
  }
  std::string threads() const {
    const double wall = std::chrono::duration<double>(SteadyClock::now() - wall_).count();
    const double per_tick = 100.0 / static_cast<double>(sysconf(_SC_CLK_TCK)) / wall;
    struct Share {
      double percent;
      double wakes;  // context switches a second
      std::string name;
      bool operator<(const Share& o) const { return percent < o.percent; }
    };
    std::vector<Share> shares;
    for (const auto& [name, use] : thread_ticks()) {
      const auto before = threads_.find(name);
      const ThreadUse was = before == threads_.end() ? ThreadUse{} : before->second;
      const long used = use.ticks - was.ticks;
      const double wakes = static_cast<double>(use.switches - was.switches) / wall;
      if (used > 0 || wakes >= 1.0) shares.push_back({used * per_tick, wakes, name});
    }
    std::sort(shares.rbegin(), shares.rend());
    std::string text;
    for (std::size_t i = 0; i < shares.size() && i < 4; ++i) {
      char part[128];
      std::snprintf(part, sizeof part, "%s%s %.1f%% %.1f wake-ups/s", i ? ", " : "",
                    shares[i].name.c_str(), shares[i].percent, shares[i].wakes);
      text += part;
    }
    return text;
  }

 private:
  double cpu_;
  SteadyClock::time_point wall_;
  std::map<std::string, ThreadUse> threads_;
};

struct Summary {
  double mean = 0, median = 0, worst = 0;
  std::size_t count = 0;
};
Summary summarise(std::vector<double> v) {
  Summary s;
  s.count = v.size();
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  s.mean = std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
  s.median = v[v.size() / 2];
  s.worst = v.back();
  return s;
}
void print_ms(const char* what, const Summary& s) {
  std::printf("%-44s mean %7.2f ms  median %7.2f ms  worst %7.2f ms  (%zu)\n", what, s.mean / kMs,
              s.median / kMs, s.worst / kMs, s.count);
}

// What the machine saw, from its three threads.
class Recorder : public DesktopObserver {
 public:
  void key_event(Nanoseconds at, GameAt game) override {
    const std::scoped_lock lock(mutex_);
    if (pressing_) keys_.push_back({at, game, 0, 0, false});
  }
  // The game's first read of the keyboard after a press is when it has the
  // press's byte (a press is never held back).
  void keyboard_read(Nanoseconds at) override {
    const std::scoped_lock lock(mutex_);
    for (KeyTrip& k : keys_) {
      if (k.read == 0 && k.event <= at) k.read = at;
    }
  }
  // A press of a key whose release the host still holds back for the game
  // (TapKeeper: the game has not read the key since its last press) cancels
  // that release and sends nothing: the game sees the key down throughout.
  // The others come as Up's press byte, which belongs to the last press
  // before it (the presses are 0.6 s apart, their bytes far sooner).
  void key_byte_taken(Nanoseconds at, std::uint8_t byte) override {
    if (byte != kUpPress) return;
    const std::scoped_lock lock(mutex_);
    for (auto k = keys_.rbegin(); k != keys_.rend(); ++k) {
      if (k->event <= at) {
        k->sent = true;
        break;
      }
    }
  }
  static constexpr std::uint8_t kUpPress = 0x48;  // after its E0 prefix
  void frame_presented(const KeptPicture& frame, Nanoseconds at) override {
    const std::scoped_lock lock(mutex_);
    if (frame.width > 0 && !first_graphics_) first_graphics_ = at;
    const bool drawn = std::any_of(frame.pixels.begin(), frame.pixels.end(),
                                   [](std::uint8_t p) { return p != 0; });
    if (drawn && !first_drawn_) first_drawn_ = at;
    for (KeyTrip& k : keys_) {
      if (k.read != 0 && k.shown == 0 && frame.published_at > k.read) k.shown = at;
    }
    presented_number_ = frame.number;
    display_lag_.push_back(static_cast<double>(at - frame.published_at));
    changed_.notify_all();
  }

  void forget_first_pictures() {
    const std::scoped_lock lock(mutex_);
    first_graphics_.reset();
    first_drawn_.reset();
  }

  // Waits until a frame published after the call is on the screen.
  void wait_for_next_frame() {
    std::unique_lock lock(mutex_);
    const std::uint64_t number = presented_number_ + 1;
    changed_.wait(lock, [&] { return presented_number_ >= number; });
  }
  bool wait_for_drawn(std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return first_drawn_.has_value(); });
  }

  struct KeyTrip {
    Nanoseconds event;
    GameAt game;  // what the game was doing when the key came
    Nanoseconds read, shown;
    bool sent;  // its press byte reached the game (else it was merged, see key_byte_taken)
  };
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<KeyTrip> keys_;
  bool pressing_ = true;  // the presses of the key figures are under way
  std::vector<double> display_lag_;
  std::optional<Nanoseconds> first_graphics_, first_drawn_;
  std::uint64_t presented_number_ = 0;
};

// Wait oversleep over a phase of the run.
class WaitShare {
 public:
  explicit WaitShare(const SdlMachine& machine)
      : machine_(machine), before_(machine.keys().wait_stats()), wall_(SteadyClock::now()) {}
  std::string text() const {
    const KeyQueue::WaitStats now = machine_.keys().wait_stats();
    const double wall = std::chrono::duration<double>(SteadyClock::now() - wall_).count();
    const std::int64_t waits = now.waits - before_.waits;
    char line[192];
    std::snprintf(line, sizeof line,
                  "game thread slept %.1f/s, %.1f waits/s over at once catching up; "
                  "waits %lld, mean oversleep %.3f ms, %lld over 1 ms",
                  static_cast<double>(now.all_sleeps() - before_.all_sleeps()) / wall,
                  static_cast<double>(now.caught_up - before_.caught_up) / wall,
                  static_cast<long long>(waits),
                  waits ? (now.total_late - before_.total_late) / kMs / waits : 0.0,
                  static_cast<long long>(now.over_1ms - before_.over_1ms));
    return line;
  }

 private:
  const SdlMachine& machine_;
  KeyQueue::WaitStats before_;
  SteadyClock::time_point wall_;
};

void sleep_s(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// The game as the player runs it, driven by keys.
// It comes last: the way it ends leaves the machine ending every wait.
void measure_game(SdlMachine& machine, System& system, Recorder& recorder, double seconds) {
  recorder.forget_first_pictures();
  const Nanoseconds game_start = machine.now();
  std::thread driver([&] {
    if (!recorder.wait_for_drawn(std::chrono::seconds(30))) {
      std::printf("the game drew nothing within 30 s\n");
      machine.request_end();
      return;
    }
    {
      const std::scoped_lock lock(recorder.mutex_);
      std::printf(
          "%-44s %7.1f ms (black mode-set page: %.1f ms)\n",
          "game start to the first scene on screen",
          static_cast<double>(*recorder.first_drawn_ - game_start) / kMs,
          static_cast<double>(recorder.first_graphics_.value_or(game_start) - game_start) / kMs);
    }
    {
      const CpuShare cpu;
      const WaitShare waits(machine);
      sleep_s(seconds);
      std::printf("%-44s %7.1f %% of one core (%s; %s)\n", "CPU, standing at level 1",
                  cpu.percent(), cpu.threads().c_str(), waits.text().c_str());
    }
    // The presses (of Up only: see key_byte_taken) before the walk: walking,
    // the game is soon lost (the taxis and hazards), and presses at its
    // story measure nothing of play.
    {
      const std::scoped_lock lock(recorder.mutex_);
      recorder.keys_.clear();
    }
    for (int i = 0; i < 20; ++i) {
      send_key(machine, SDL_SCANCODE_UP, true);
      sleep_s(0.45);
      send_key(machine, SDL_SCANCODE_UP, false);
      sleep_s(0.15);
    }
    {
      const std::scoped_lock lock(recorder.mutex_);
      recorder.pressing_ = false;
    }
    {
      send_key(machine, SDL_SCANCODE_RIGHT, true);
      sleep_s(1.0);  // at the right edge: the fastest frames of level 1
      const CpuShare cpu;
      const WaitShare waits(machine);
      sleep_s(seconds);
      send_key(machine, SDL_SCANCODE_RIGHT, false);
      std::printf("%-44s %7.1f %% of one core (%s; %s)\n", "CPU, walking right at level 1",
                  cpu.percent(), cpu.threads().c_str(), waits.text().c_str());
    }
    // The way Ctrl+C ends the game: a game lost meanwhile sits at its
    // game-over text, where Escape alone never ends it.
    machine.request_end();
  });
  try {
    system.run();
  } catch (const ProgramEnd&) {
    system.terminate(false);  // the forced end came during the termination steps
  }
  driver.join();

  const std::scoped_lock lock(recorder.mutex_);
  // By what the game was doing when the press came: a clock wait (play,
  // between frames) and a wait for one key (the story after a lost game)
  // end on it; a tone or count wait reads none, and the press waits for the
  // game's next read after it (the rest of the frame's tones).
  std::vector<double> to_game[4], to_screen;
  int unread = 0, merged = 0;
  for (const Recorder::KeyTrip& k : recorder.keys_) {
    if (!k.sent) ++merged;
    if (k.read) {
      to_game[static_cast<int>(k.game)].push_back(static_cast<double>(k.read - k.event));
    } else {
      ++unread;
    }
    if (k.shown) to_screen.push_back(static_cast<double>(k.shown - k.event));
  }
  print_ms("press -> read, came in a clock wait (play)",
           summarise(to_game[static_cast<int>(GameAt::clock_wait)]));
  print_ms("press -> read, came in a wait for one key",
           summarise(to_game[static_cast<int>(GameAt::one_key_wait)]));
  print_ms("press -> read, came in a tone or count wait",
           summarise(to_game[static_cast<int>(GameAt::deaf_wait)]));
  print_ms("press -> read, came while the game worked",
           summarise(to_game[static_cast<int>(GameAt::work)]));
  if (unread > 0) std::printf("%-44s %d\n", "presses never read (the game ended)", unread);
  std::printf("%-44s %d of %zu (the key stayed down for the game)\n",
              "presses merged into a release held back", merged, recorder.keys_.size());
  print_ms("press -> next frame on screen", summarise(to_screen));
  print_ms("frame copied -> presented", summarise(recorder.display_lag_));
}

// enter_scene of the game, step by step, then the page copy of the next frame.
void measure_scenes(System& system, Recorder& recorder) {
  using namespace tuning;
  system.display.set_screen_mode(9, 1, 0);
  ImageBuffer background(kBackgroundWords), strip(kBackgroundWords);
  std::vector<double> load, draw, shown;
  for (int round = 0; round < 4; ++round) {
    for (const SceneRow& scene : kScenes) {
      const auto t0 = SteadyClock::now();
      read_image_file(system.files, scene.picture, background, kBackgroundWords);
      const auto t1 = SteadyClock::now();
      for (int i = 0; i < scene.palette_count; ++i) {
        const PaletteSetting& p = scene.palette[static_cast<std::size_t>(i)];
        system.display.set_palette(p.attribute, p.colour);
      }
      system.display.put_image(kBackgroundX, kBackgroundY, background, PutMode::Copy);
      system.display.fill_box(kRoadLeft, kRoadTop, kRoadRight, kRoadBottom, scene.road_colour);
      system.display.get_image(kStripLeft, kStripTop, kStripRight, kStripBottom, strip);
      system.display.copy_page(kHiddenPage, kShownPage);
      const auto t2 = SteadyClock::now();
      recorder.wait_for_next_frame();
      const auto t3 = SteadyClock::now();
      load.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
      draw.push_back(std::chrono::duration<double, std::nano>(t2 - t1).count());
      shown.push_back(std::chrono::duration<double, std::nano>(t3 - t0).count());
    }
  }
  print_ms("scene change: picture file read", summarise(load));
  print_ms("scene change: palette, draw, page copy", summarise(draw));
  print_ms("scene change: start -> on screen", summarise(shown));
}

// Frames without pause: each one sounds its footstep, puts the road strip
// back, draws a figure that moves along it and copies the page, as the
// fastest levels do.
void measure_unpaced(SdlMachine& machine, System& system, double seconds) {
  using namespace tuning;
  ImageBuffer strip(kBackgroundWords);
  system.display.get_image(kStripLeft, kStripTop, kStripRight, kStripBottom, strip);
  const CpuShare cpu;
  const WaitShare waits(machine);
  const auto until = SteadyClock::now() + std::chrono::duration<double>(seconds);
  int frames = 0;
  while (SteadyClock::now() < until) {
    system.tone.play_tone(static_cast<std::int16_t>(68 + 300), 0.2f);
    system.display.put_image(kStripLeft, kStripTop, strip, PutMode::Copy);
    const int figure = kStripLeft + frames * 4 % (kStripRight - kStripLeft - 40);
    system.display.fill_box(figure, kStripTop + 30, figure + 40, kStripBottom - 10, kBarColour);
    system.display.fill_box(kBarLeft, kBarTop, kBarLeft + frames % 150, kBarBottom, kBarColour);
    system.display.copy_page(kHiddenPage, kShownPage);
    ++frames;
  }
  std::printf("%-44s %7.1f %% of one core at %.0f frames/s (%s; %s)\n", "CPU, frames without pause",
              cpu.percent(), frames / seconds, cpu.threads().c_str(), waits.text().c_str());
  system.tone.silence();
  system.display.restore_start_mode();
}

// The closing picture: the 320x200 mode, the memory image and its 256
// colours, as the game's outro loads them; held on the screen for a while.
void measure_closing_picture(System& system, Recorder& recorder, double hold_seconds) {
  const auto t0 = SteadyClock::now();
  system.display.set_screen_mode(13);
  system.files.load_memory_image("outro.bas", 0xA000, 0, system.display);
  system.files.open_input_file("pal");
  for (int i = 0; i < 256; ++i) {
    const int r = system.files.read_integer();
    const int g = system.files.read_integer();
    const int b = system.files.read_integer();
    system.display.set_dac_colour(i, r, g, b);
  }
  system.files.close_input_file();
  system.text.locate(25, 1);
  system.text.print_text("press space", false);
  const auto t1 = SteadyClock::now();
  recorder.wait_for_next_frame();
  const auto t2 = SteadyClock::now();
  std::printf("%-44s %7.2f ms load and draw, %.2f ms to the screen\n", "closing picture",
              std::chrono::duration<double, std::milli>(t1 - t0).count(),
              std::chrono::duration<double, std::milli>(t2 - t0).count());
  std::fflush(stdout);
  sleep_s(hold_seconds);
  system.display.restore_start_mode();
}

int figures(int argc, char** argv) {
  double seconds = 10;
  double hold = 0;
  DesktopOptions options;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--mute") options.mute = true;
  }
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--seconds") seconds = std::stod(argv[i + 1]);
    if (std::string(argv[i]) == "--hold-closing-picture") hold = std::stod(argv[i + 1]);
  }
  SdlMachine machine(options);
  Recorder recorder;
  machine.set_observer(&recorder);
  System system(machine, std::filesystem::current_path());
  if (machine.presenter()) {
    std::printf(
        "renderer: %s, %s\n", machine.presenter()->renderer_name().c_str(),
        machine.presenter()->paced_by_display() ? "vsync" : "no vsync (paced at the refresh rate)");
  }
  pthread_setname_np(pthread_self(), "window");
  std::thread game([&] {
    pthread_setname_np(pthread_self(), "game");
    measure_scenes(system, recorder);
    measure_unpaced(machine, system, seconds);
    measure_closing_picture(system, recorder, hold);
    measure_game(machine, system, recorder, seconds);
    machine.game_finished();
  });
  machine.run_window();
  game.join();
  const KeyQueue::WaitStats waits = machine.keys().wait_stats();
  std::printf("%-44s mean %7.3f ms  worst %7.3f ms  (%lld waits, %lld over 1 ms)\n",
              "wait oversleep", waits.waits ? waits.total_late / kMs / waits.waits : 0.0,
              waits.worst_late / kMs, static_cast<long long>(waits.waits),
              static_cast<long long>(waits.over_1ms));
  // The sound opens with the first picture: its figures come after the run.
  if (const SpeakerOutput* sound = machine.sound()) {
    std::printf("%-44s %s\n", "sound output", sound->description().c_str());
    std::printf("%-44s %7.2f ms (renderer %.2f ms + 2 x %d-sample device buffers)\n",
                "sound output latency", sound->output_latency() / kMs, sound->render_delay() / kMs,
                sound->buffer_samples());
    std::printf("sound pacing: %lld one-sample corrections, %lld re-anchors\n",
                static_cast<long long>(sound->corrections()),
                static_cast<long long>(sound->reanchors()));
  }
  return 0;
}

}  // namespace
}  // namespace velota

int main(int argc, char** argv) { return velota::figures(argc, argv); }
