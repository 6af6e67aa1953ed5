// velota in a web page: the game on the web machine, its data files in the
// page's preloaded package. The page starts it on the first key or tap (the
// browser's rule for sound) and says how it ended.
#include <emscripten.h>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "game/game_state.h"
#include "hosts/common/data_directory.h"
#include "hosts/common/end_name.h"
#include "hosts/common/game_session.h"
#include "hosts/common/key_actions.h"
#include "hosts/common/key_settings.h"
#include "hosts/common/picture_geometry.h"
#include "hosts/common/posix_data_files.h"
#include "hosts/common/replay/replay_check.h"
#include "hosts/common/replay/replay_format.h"
#include "hosts/web/key_codes.h"
#include "hosts/web/page_bridge.h"
#include "hosts/web/web_machine.h"

#ifndef VELOTA_VERSION
#define VELOTA_VERSION "unknown"
#endif

namespace {

using namespace velota;

// The game being played, as recorded so far, and the last one's replay once
// it is over: what the page keeps, shares and checks.
GameSession* playing = nullptr;
std::string replay_text;
// A replay the page asked to play instead of a game, and how it went.
std::optional<Replay> to_play;
int replay_verdict = -1;
// The player's keys, as the page's dialog chose them, and the machine of
// the game playing now (none between games), which takes them at once.
KeyMap chosen_keys;
bool choosing_keys = false;
WebMachine* running = nullptr;
std::string keys_text;

// The game is the page's to ask from its start to its end, however the game
// ends; then its last word stays.
class PlayingScope {
 public:
  explicit PlayingScope(GameSession& session) { playing = &session; }
  ~PlayingScope() {
    replay_text = write_replay(playing->recording());
    playing = nullptr;
  }
  PlayingScope(const PlayingScope&) = delete;
  PlayingScope& operator=(const PlayingScope&) = delete;
};

// The page's file system is the program's own: it sits in /bin, and the
// package puts the data files where an installed program finds them.
constexpr std::string_view kProgram = "/bin/velota";

std::filesystem::path data_path() {
  DataDirectorySources sources;
  sources.executable = kProgram;
  return choose_data_directory(sources).path;
}

// Tells the page each frame that reached the canvas, with what a watcher
// of the page (its tests, its figures) looks at.
class FrameNewsHooks : public GameHooks {
 public:
  explicit FrameNewsHooks(WebMachine& machine) : machine_(machine) {}

  void after_frame(int frame, const GameState& state) override {
    page::FrameNews news;
    news.frame = frame;
    news.player_x = state.player_x;
    news.lives = state.lives;
    news.jump_phase = state.jump_phase;
    for (std::size_t k = 1; k < state.shot_x.size(); ++k) {
      if (state.shot_x[k] != 0) ++news.shots_in_flight;
    }
    const WaitStats& waits = machine_.wait_stats();
    news.waits = static_cast<double>(waits.waits);
    if (waits.waits > 0) {
      news.mean_late_ms = static_cast<double>(waits.total_late) / waits.waits / 1e6;
    }
    news.worst_late_ms = static_cast<double>(waits.worst_late) / 1e6;
    news.late_over_1ms = static_cast<double>(waits.over_1ms);
    page::frame_shown(news);
  }

 private:
  WebMachine& machine_;
};

// How a game ended, as the page names it.
std::string_view how_it_ended(const GameSession& session, const GameSession::Result& result) {
  if (result.broken || !session.ending()) return "broken";
  return end_name(result.ending.reason);
}

// The recorded game on the page's machine, in real time: the page's keys
// steer it (ReplayPlayer::steer). Returns how it ended.
std::string_view play_replay(WebMachine& machine, const Replay& replay) {
  GameSession session(machine,
                      GameSession::replay(replay, std::make_unique<PosixDataFiles>(data_path())));
  if (!session.data_as_recorded()) {
    replay_verdict = 3;
    return "other-data";
  }
  ReplayPlayer& player = *session.player();
  player.on_machine_keys([&player](std::uint8_t byte) { player.steer(byte); });
  FrameNewsHooks hooks(machine);
  const GameSession::Result result = session.run(&hooks);
  const std::optional<ReplayDifference> difference = player.difference();
  replay_verdict = player.stopped() ? 2 : difference ? 1 : 0;
  return how_it_ended(session, result);
}

}  // namespace

// The page's on-screen buttons press and release keys through here, by
// their KeyboardEvent.code, on the machine main() gave the page.
extern "C" EMSCRIPTEN_KEEPALIVE int velota_web_key(WebMachine* machine, const char* code,
                                                   int down) {
  return machine->key(code, down != 0) ? 1 : 0;
}

// The same from the touch screen's buttons: a source of their own, so a
// finger and the keyboard holding one key let go of it independently.
extern "C" EMSCRIPTEN_KEEPALIVE void velota_web_touch_key(WebMachine* machine, const char* code,
                                                          int down) {
  constexpr int kTouchSource = HeldKeys::kMaxSource;
  machine->key(code, down != 0, kTouchSource);
}

// The page's gamepads, read by the page (the Gamepad API has no events for
// buttons): `kind` 0 a button, 1 an axis, 2 the pad gone, 3 just the time.
extern "C" EMSCRIPTEN_KEEPALIVE void velota_web_pad(WebMachine* machine, int pad, int kind,
                                                    int index, double value) {
  switch (kind) {
    case 0:
      machine->pad_button(pad, index, value > 0.5);
      break;
    case 1:
      machine->pad_axis(pad, index, value);
      break;
    case 2:
      machine->pad_gone(pad);
      break;
    default:
      machine->pad_tick();
      break;
  }
}

// Where the page draws the picture and by what whole factors it enlarges
// it first: the desktop's own plan. `out` takes the area's x, y, width and
// height in the output's pixels, then the two factors.
extern "C" EMSCRIPTEN_KEEPALIVE void velota_web_scale_plan(int picture_width, int picture_height,
                                                           int output_width, int output_height,
                                                           int max_texture, int* out) {
  const ScalePlan plan =
      plan_scaling(picture_width, picture_height, output_width, output_height, max_texture);
  const int values[] = {plan.area.x, plan.area.y,   plan.area.w,
                        plan.area.h, plan.factor_x, plan.factor_y};
  std::copy(std::begin(values), std::end(values), out);
}

// The replay of the game in play (as far as it has come) or of the last
// one, as the text of a .vrec file; valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* velota_web_replay() {
  if (playing) replay_text = write_replay(playing->recording());
  return replay_text.c_str();
}

// The most bytes of replay text the reader takes: the page refuses a longer
// one before it is copied in.
extern "C" EMSCRIPTEN_KEEPALIVE int velota_web_most_replay_bytes() {
  return static_cast<int>(kMostReplayBytes);
}

// Plays a replay's text (`length` bytes at `text`, in the heap) through at
// once on the page's data: 0 when it stands, 1 when it went otherwise than
// recorded (or on other data), 2 when it is no replay this program can play.
extern "C" EMSCRIPTEN_KEEPALIVE int velota_web_check_replay(const char* text, int length) {
  const std::optional<Replay> replay =
      read_replay(std::string_view(text, static_cast<std::size_t>(length)));
  if (!replay) return 2;
  return check_replay(*replay, std::make_unique<PosixDataFiles>(data_path())).stands() ? 0 : 1;
}

// Before the page starts the program: play this replay's text (as above)
// instead of a game. 0 when it will, 2 when it is no replay this program
// can play.
extern "C" EMSCRIPTEN_KEEPALIVE int velota_web_set_replay(const char* text, int length) {
  to_play = read_replay(std::string_view(text, static_cast<std::size_t>(length)));
  return to_play ? 0 : 2;
}

// How the last replay played went: 0 it agreed with its recording to its
// end, 1 it did not, 2 it was stopped, 3 it was recorded with other data;
// -1 before any.
extern "C" EMSCRIPTEN_KEEPALIVE int velota_web_replay_verdict() { return replay_verdict; }

// The keys in force (`which` 0) or the defaults (1), as "key.ACTION = CODE,
// ..." and "pad.ACTION = BUTTON, ..." lines; 2: each action's name and what
// it does, "ACTION: WORDS" lines.
extern "C" EMSCRIPTEN_KEEPALIVE const char* velota_web_keys(int which) {
  if (which == 2) {
    keys_text.clear();
    for (const Action action : all_actions()) {
      keys_text +=
          std::string(action_name(action)) + ": " + std::string(action_does(action)) + "\n";
    }
  } else {
    keys_text = key_settings_text(which == 1 ? KeyMap{} : chosen_keys, web_key_names());
  }
  return keys_text.c_str();
}

// The player's keys: such lines, each taken over the defaults. Returns
// what could not be taken, a line each.
extern "C" EMSCRIPTEN_KEEPALIVE const char* velota_web_set_keys(const char* text) {
  KeyMap map;
  keys_text.clear();
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view name = line.substr(0, equals);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    for (const std::string& note :
         take_key_setting(map, name, line.substr(equals + 1), web_key_names())) {
      keys_text += note + "\n";
    }
  }
  chosen_keys = map;
  if (running) running->use_keys(chosen_keys, choosing_keys);
  return keys_text.c_str();
}

// While the page's dialog chooses a key, the keyboard is the page's.
extern "C" EMSCRIPTEN_KEEPALIVE void velota_web_choosing_keys(int on) {
  choosing_keys = on != 0;
  if (running) running->use_keys(chosen_keys, choosing_keys);
}

EM_JS(void, velota_page_machine, (WebMachine * machine), { velotaPage.machineReady(machine); });

int main() {
  WebMachine machine(page::start_time_of_day(), page::sample_rate());
  machine.use_keys(chosen_keys, choosing_keys);
  running = &machine;
  velota_page_machine(&machine);
  std::string_view how = "broken";
  try {
    if (to_play) {
      const Replay replay = std::move(*to_play);
      to_play.reset();
      how = play_replay(machine, replay);
    } else {
      // Every game is recorded.
      GameSession session(machine, GameSession::record(data_path(), VELOTA_VERSION));
      FrameNewsHooks hooks(machine);
      const PlayingScope scope(session);
      how = how_it_ended(session, session.run(&hooks));
    }
  } catch (const std::exception&) {
    // A fault of this program, not of the game (outside the game: the
    // session keeps its own): the page says it broke.
  } catch (...) {
  }
  running = nullptr;
  page::ended(how, machine.output());
  velota_page_machine(nullptr);
  return 0;
}
