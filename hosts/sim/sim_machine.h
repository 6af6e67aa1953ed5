// The simulated machine: virtual time that advances only while the game
// waits, a keyboard fed by whoever drives it, and a monitor, speaker and
// console that keep what they were given. Runs are deterministic and fast.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "hosts/common/coloured_picture.h"
#include "platform/failure.h"
#include "platform/machine.h"

namespace velota {

// Thrown out of a wait that lasted longer than the machine's limit: the run
// cannot go on (a key the driver never presses). A ProgramEnd with the
// reason gave_up, which stops System::run without the termination steps.
struct SimGaveUp : ProgramEnd {
  SimGaveUp(WaitFor why_, int key_, Nanoseconds waited_)
      : ProgramEnd{false, EndReason::gave_up}, why(why_), key(key_), waited(waited_) {}
  WaitFor why;
  int key;
  Nanoseconds waited;
};

// A copy of what the monitor showed.
struct ShownPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  std::vector<Rgb> palette;
};

class SimMachine : public Machine {
 public:
  struct Options {
    double start_time_of_day = 43200.0;
    Nanoseconds max_wait = 600'000'000'000;
    bool interactive = false;  // what console_is_interactive() answers
    // The speaker's changes are kept for speaker_schedule() (about 100 bytes
    // a frame); a run whose sound nobody renders drops them.
    bool keep_speaker_schedule = true;
    // Every picture shown is copied for shown() and last_graphics(); a run
    // whose screens nobody looks at keeps only their sizes, no pixels.
    bool keep_pictures = true;
    // Keys come only between frames, as velota-sim's driver sends them (not
    // from inside a wait, as a machine made for a test may): a key wait on
    // an empty keyboard can then never end, and goes straight to the limit.
    bool keys_only_between_frames = false;
  };

  SimMachine();
  explicit SimMachine(const Options& options);

  Nanoseconds now() override { return now_; }
  double start_time_of_day() override { return options_.start_time_of_day; }
  void wait(Nanoseconds deadline, WaitFor why, int key = 0) override;
  std::optional<std::uint8_t> keyboard_byte() override;
  // The script says when each key goes up: nothing is held back.
  void key_entry_read(int /*code*/) override {}
  void show(const Picture& picture) override;
  void speaker(std::span<const SpeakerChange> changes) override;
  void write_output(std::string_view bytes) override;
  bool console_is_interactive() override { return options_.interactive; }
  void discard_typed_keys() override { ++keys_discarded_; }
  void read_key() override { ++keys_read_; }

  // Driver side.
  void send_keyboard_bytes(std::span<const std::uint8_t> bytes);
  void advance(Nanoseconds duration) { now_ += duration; }
  // Called after every show(), with the picture as copied.
  void on_show(std::function<void(const ShownPicture&)> observer) {
    observer_ = std::move(observer);
  }
  // Where write_output also goes, besides output().
  void forward_output(std::function<void(std::string_view)> sink) { sink_ = std::move(sink); }

  const ShownPicture& shown() const { return shown_; }
  // The last picture of a graphics mode, kept when the text mode comes back.
  const ShownPicture& last_graphics() const { return shown_.width > 0 ? shown_ : last_graphics_; }
  const std::vector<SpeakerChange>& speaker_schedule() const { return schedule_; }
  const std::string& output() const { return output_; }
  int keys_read() const { return keys_read_; }
  int keys_discarded() const { return keys_discarded_; }
  Nanoseconds waited(WaitFor why) const { return waited_[static_cast<int>(why)]; }
  // The wait the machine gave up on, once it has.
  const std::optional<SimGaveUp>& gave_up() const { return gave_up_; }

 private:
  Options options_;
  Nanoseconds now_ = 0;
  std::deque<std::uint8_t> keyboard_;
  std::optional<Nanoseconds> key_wait_since_;
  Nanoseconds waited_[4] = {};
  ShownPicture shown_;
  PictureFollower follower_;    // knows the picture shown_ holds
  ShownPicture last_graphics_;  // once the text mode is back
  std::function<void(const ShownPicture&)> observer_;
  std::function<void(std::string_view)> sink_;
  std::vector<SpeakerChange> schedule_;
  std::string output_;
  int keys_read_ = 0;
  int keys_discarded_ = 0;
  std::optional<SimGaveUp> gave_up_;
};

}  // namespace velota
