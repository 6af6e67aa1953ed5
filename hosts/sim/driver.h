// Drives one run of the game on the simulated machine: feeds the key script
// through the keyboard's set-1 bytes at the frame hooks, presses Escape after
// the last frame asked for, and logs the state, the tones and the screens.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "game/main_program.h"
#include "hosts/common/replay/replay_format.h"
#include "hosts/common/system.h"
#include "hosts/sim/key_script.h"
#include "hosts/sim/options.h"
#include "hosts/sim/sim_machine.h"
#include "hosts/sim/video_recording.h"
#include "platform/tone.h"

namespace velota::sim {

// The machine a run of these options needs: its clock, its limit on waits,
// and the speaker's schedule only when the sound is written.
SimMachine::Options machine_options(const SimOptions& options);

class SimDriver : public GameHooks, public ToneObserver {
 public:
  // Opens the outputs the options name; throws FileFailure for one it
  // cannot write. The script (and the replay played, if one is: its video
  // is tagged with its score) must outlive the driver.
  SimDriver(SimMachine& machine, System& system, const SimOptions& options, const KeyScript& script,
            const Replay* replay = nullptr);

  void before_frame(int frame) override;
  void after_frame(int frame, const GameState& state) override;
  void end_of_pass(int frames) override;
  void tone_queued(int frequency, int periods, std::int64_t start_period) override;
  void tone_stopped(std::int64_t period) override;

  // The run is over, as its ending says (gave_up or none: it
  // could not go on): the end line, end.png and the sound. Returns what went
  // wrong with an output, if anything.
  std::optional<std::string> finish(const std::optional<Ending>& end);

  // The frame begun last (0 before the first).
  int frame() const { return frame_; }

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  using File = std::unique_ptr<std::FILE, FileCloser>;

  static void make_screens_directory(const std::filesystem::path& dir);
  static File open_for_writing(std::string_view option, const std::filesystem::path& path);
  static void write(const File& file, std::string_view text);
  static std::optional<std::string> close(File& file, const std::filesystem::path& path);
  void write_header_once();
  void note_problem(std::string problem);
  std::optional<std::string> write_sound();
  void open_video(const VideoChoice& choice, const Replay* replay);
  // The samples of the run's sound at `rate`, in the WAV file and the video alike.
  std::int64_t sound_samples(int rate);

  SimMachine& machine_;
  System& system_;
  const SimOptions& options_;
  KeyFeed keys_;
  File state_;
  File tones_;
  std::unique_ptr<VideoRecording> video_;
  bool header_written_ = false;
  bool escape_sent_ = false;
  int frame_ = 0;
  std::optional<std::string> problem_;  // the first output that failed
  bool screens_failed_ = false;
};

}  // namespace velota::sim
