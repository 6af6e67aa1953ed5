// The speaker's own delay as the desktop plays it: tones scheduled on the
// machine clock through the desktop's sound output (the renderer, SDL and
// the sound server) and found again in a recording of the sink they play
// to, both on the monotonic clock.
//
// velota-tone-latency [--tones N] [--monitor SOURCE]
// One line on standard output, "name value" pairs.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/desktop/sound_recording.h"
#include "hosts/desktop/speaker_output.h"

namespace velota::bench {
namespace {

using namespace std::chrono_literals;

int measure(int tones, const std::string& monitor) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_Init(0);
  SoundRecording recording(monitor);
  const SteadyClock::time_point epoch = SteadyClock::now();
  const auto now = [epoch] {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - epoch).count();
  };
  std::string error;
  std::unique_ptr<SpeakerOutput> sound = SpeakerOutput::open(now, &error);
  if (!sound) {
    std::fprintf(stderr, "velota-tone-latency: no sound: %s\n", error.c_str());
    return 1;
  }
  std::this_thread::sleep_for(1s);  // the pacing settles
  std::vector<Nanoseconds> scheduled;
  for (int i = 0; i < tones; ++i) {
    // As the tone player does: from now, a 1 kHz tone for 50 ms.
    const Nanoseconds at = now();
    const SpeakerChange changes[] = {{at, 1193}, {at + 50'000'000, 0}};
    sound->schedule(changes);
    scheduled.push_back(at);
    std::this_thread::sleep_for(std::chrono::milliseconds(300 + 37 * (i % 5)));
  }
  std::this_thread::sleep_for(500ms);
  std::vector<double> delays;
  for (const Nanoseconds at : scheduled) {
    const SteadyClock::time_point when = epoch + std::chrono::nanoseconds(at);
    if (const auto heard = recording.onset_after(when, 20ms)) {
      delays.push_back(std::chrono::duration<double, std::milli>(*heard - when).count());
    }
  }
  const int buffer = sound->buffer_samples();
  // Corrections are the pacing's one-sample steps, each a slight change of
  // pitch for one buffer; re-anchors are jumps it could not step.
  const std::int64_t corrections = sound->corrections(), reanchors = sound->reanchors();
  sound.reset();
  SDL_Quit();
  std::sort(delays.begin(), delays.end());
  if (delays.empty()) {
    std::printf("tone_to_sound_ms_median - tone_to_sound_ms_count 0\n");
    return 1;
  }
  std::printf(
      "tone_to_sound_ms_median %.2f tone_to_sound_ms_min %.2f tone_to_sound_ms_max %.2f "
      "tone_to_sound_ms_count %zu buffer_samples %d corrections_count %lld reanchors_count %lld\n",
      delays[delays.size() / 2], delays.front(), delays.back(), delays.size(), buffer,
      static_cast<long long>(corrections), static_cast<long long>(reanchors));
  return 0;
}

}  // namespace
}  // namespace velota::bench

int main(int argc, char** argv) {
  int tones = 20;
  std::string monitor = "bench.monitor";
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--tones")
      tones = std::stoi(argv[++i]);
    else if (std::string(argv[i]) == "--monitor")
      monitor = argv[++i];
  }
  return velota::bench::measure(tones, monitor);
}
