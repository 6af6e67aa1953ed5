// velota in a web page: the game on the web machine, its data files in the
// page's preloaded package. The page starts it on the first key or tap (the
// browser's rule for sound) and says how it ended.
#include <emscripten.h>

#include <algorithm>
#include <exception>
#include <iterator>
#include <string_view>

#include "game/game_state.h"
#include "hosts/common/data_directory.h"
#include "hosts/common/end_name.h"
#include "hosts/common/picture_geometry.h"
#include "hosts/common/system.h"
#include "hosts/web/page_bridge.h"
#include "hosts/web/web_machine.h"

namespace {

using namespace velota;

// The page's file system is the program's own: it sits in /bin, and the
// package puts the data files where an installed program finds them.
constexpr std::string_view kProgram = "/bin/velota";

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

EM_JS(void, velota_page_machine, (WebMachine * machine), { velotaPage.machineReady(machine); });

int main() {
  WebMachine machine(page::start_time_of_day(), page::sample_rate());
  velota_page_machine(&machine);
  std::string_view how = "broken";
  try {
    DataDirectorySources sources;
    sources.executable = kProgram;
    const DataDirectory data = choose_data_directory(sources);
    System system(machine, data.path);
    FrameNewsHooks hooks(machine);
    system.run(&hooks);
    if (machine.ending()) how = end_name(machine.ending()->reason);
  } catch (const std::exception&) {
    // A fault of this program, not of the game: the page says so.
  } catch (...) {
  }
  page::ended(how, machine.output());
  velota_page_machine(nullptr);
  return 0;
}
