// What a host pays to turn a frame into its screen's colours: the game's
// frame (the road strip and a figure drawn on the hidden page, then copied
// onto the shown one) converted through ColouredPicture, which takes only
// the rows the display drew, beside the same frame converted whole, as a
// host that ignored changed_rows would.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "hosts/common/coloured_picture.h"
#include "hosts/sim/sim_machine.h"
#include "platform/display.h"
#include "platform/failure.h"

namespace velota {
namespace {

class ColouringMachine : public SimMachine {
 public:
  explicit ColouringMachine(bool whole) : whole_(whole) {}
  void show(const Picture& picture) override {
    Picture taken = picture;
    if (whole_) taken.follows = 0;
    coloured_.take(taken, argb_lookup(picture.palette));
    benchmark::DoNotOptimize(coloured_.colours().data());
  }

 private:
  bool whole_;
  ColouredPicture coloured_;
};

void BM_ShowAFrameOfTheRoad(benchmark::State& state) {
  ColouringMachine machine(state.range(0) != 0);
  Failures failures{machine};
  Display display{machine, failures};
  display.set_screen_mode(9, 1, 0);
  int step = 0;
  for (auto _ : state) {
    ++step;
    display.fill_box(0, 230, 639, 270, 1 + step % 2);                            // the road strip
    display.fill_box(100 + step % 50, 190, 130 + step % 50, 229, 3 + step % 4);  // a figure
    display.copy_page(1, 0);
  }
  state.SetLabel(state.range(0) != 0 ? "converted whole" : "the rows drawn");
}
BENCHMARK(BM_ShowAFrameOfTheRoad)->Arg(0)->Arg(1);

}  // namespace
}  // namespace velota
