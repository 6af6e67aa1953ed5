#include "hosts/sim/driver.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "game/game_state.h"
#include "hosts/common/end_name.h"
#include "hosts/sim/bad_input.h"
#include "hosts/sim/json_lines.h"
#include "hosts/sim/screens.h"
#include "hosts/sim/wav.h"
#include "input/scancodes.h"
#include "lib/files/open_file.h"
#include "platform/speaker_renderer.h"

namespace velota::sim {

namespace {

// Sound past the end of the run, so a tone cut off at the end fades out: a
// hundredth of a second.
constexpr int kSoundTailPerSecond = 100;
constexpr std::size_t kFileBuffer = 1 << 16;
// A replay longer than these is not made into a video: more than half a day
// of play at the game's fastest, or a wait or a read for every nanosecond.
constexpr int kMostVideoFrames = 1'000'000;
constexpr std::int64_t kMostVideoSteps = 200'000'000;

// The shortest decimal that reads back to the same double.
std::string double_text(double value) {
  // The shortest form of a double takes at most 24 characters, so the conversion cannot run out of
  // room and its error code needs no look.
  char buffer[40];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace

SimMachine::Options machine_options(const SimOptions& options) {
  SimMachine::Options machine;
  machine.start_time_of_day = options.start_time;
  machine.max_wait = static_cast<Nanoseconds>(std::llround(options.max_wait * 1e9));
  machine.interactive = false;
  machine.keep_speaker_schedule = options.wav_file.has_value() || options.video.has_value();
  machine.keep_pictures = options.screens_dir.has_value() || options.video.has_value();
  machine.keys_only_between_frames = true;  // the driver's hooks send them
  return machine;
}

SimDriver::SimDriver(SimMachine& machine, System& system, const SimOptions& options,
                     const KeyScript& script, const Replay* replay)
    : machine_(machine), system_(system), options_(options), keys_(script) {
  if (options.state_file) state_ = open_for_writing("--state", *options.state_file);
  if (options.tones_file) tones_ = open_for_writing("--tones", *options.tones_file);
  if (options.screens_dir) make_screens_directory(*options.screens_dir);
  if (options.video) open_video(*options.video, replay);
}

void SimDriver::open_video(const VideoChoice& choice, const Replay* replay) {
  // A replay's score and level are known before it is played; a key
  // script's only at its end, when the file's tags are long written.
  std::vector<std::pair<std::string, std::string>> tags;
  std::optional<int> frames = options_.frames;
  if (replay) {
    const ReplayEnd& end = replay->end;
    if (end.frames < 0 || end.frames > kMostVideoFrames || end.steps < 0 ||
        end.steps > kMostVideoSteps) {
      throw FileFailure("--video: the replay is too long for a video (" +
                        std::to_string(end.frames) + " frames, " + std::to_string(end.steps) +
                        " steps; at most " + std::to_string(kMostVideoFrames) + " frames and " +
                        std::to_string(kMostVideoSteps) + " steps)");
    }
    frames = end.frames;
    tags = {{"TITLE", "Velota: " + std::to_string(end.best_score) + " points, level " +
                          std::to_string(end.best_level)},
            {"SCORE", std::to_string(end.best_score)},
            {"LEVEL", std::to_string(end.best_level)}};
    // The game was played when its replay was written: the time in UTC.
    std::error_code failed;
    const auto written = options_.replay_file
                             ? std::filesystem::last_write_time(*options_.replay_file, failed)
                             : std::filesystem::file_time_type{};
    if (options_.replay_file && !failed) {
      using namespace std::chrono;
      const auto at = floor<minutes>(file_clock::to_sys(written));
      const year_month_day day{floor<days>(at)};
      const hh_mm_ss time{at - floor<days>(at)};
      char date[32];
      std::snprintf(date, sizeof date, "%04d-%02u-%02u %02d:%02d UTC", int{day.year()},
                    unsigned{day.month()}, unsigned{day.day()},
                    static_cast<int>(time.hours().count()),
                    static_cast<int>(time.minutes().count()));
      tags.emplace_back("DATE_RECORDED", date);
    }
  }
  std::string error;
  video_ = VideoRecording::open(choice, std::move(tags), {choice.program, frames}, &error);
  if (!video_) throw FileFailure("--video: " + error);
  machine_.on_show([this](const ShownPicture& picture) {
    video_->show(picture, machine_.now());
    video_->sound_until(machine_.speaker_schedule(), machine_.now());
  });
}

void SimDriver::make_screens_directory(const std::filesystem::path& dir) {
  // Every look at the path with an error code: a name too long or a loop of
  // links is a message, not an exception out of the runner.
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  std::error_code look;
  // What counts is whether a directory is there afterwards, not what the creation reported; one
  // that existed before is fine.
  const bool is_directory = std::filesystem::is_directory(dir, look);
  if (is_directory) return;
  const std::error_code why = error ? error : look;
  throw FileFailure("--screens: cannot make the directory " + dir.string() + ": " +
                    (why ? why.message() : "a file of that name is in the way"));
}

SimDriver::File SimDriver::open_for_writing(std::string_view option,
                                            const std::filesystem::path& path) {
  errno = 0;
  File file(open_file(path, "wb"));
  if (!file) {
    throw FileFailure(std::string(option) + ": cannot write " + path.string() + ": " +
                      std::strerror(errno));
  }
  std::setvbuf(file.get(), nullptr, _IOFBF, kFileBuffer);
  return file;
}

void SimDriver::write(const File& file, std::string_view text) {
  // A failed write is not reported here: the stream keeps its error mark, which close() reads.
  if (file) std::fwrite(text.data(), 1, text.size(), file.get());
}

std::optional<std::string> SimDriver::close(File& file, const std::filesystem::path& path) {
  if (!file) return std::nullopt;
  // Cleared so that the message cannot name an unrelated earlier error. If only an earlier write
  // failed, there may be no reason left to give, and the message ends at the path.
  errno = 0;
  const bool failed = std::ferror(file.get()) != 0;
  // The error mark is read before this, as the stream is gone afterwards. Closing flushes the
  // buffer, so a full disk may show only now; release() keeps the deleter from closing the file a
  // second time.
  const bool close_failed = std::fclose(file.release()) != 0;
  if (failed || close_failed) {
    return "cannot write " + path.string() +
           (errno != 0 ? ": " + std::string(std::strerror(errno)) : "");
  }
  return std::nullopt;
}

void SimDriver::note_problem(std::string problem) {
  if (!problem_) problem_ = std::move(problem);
}

// The frame hooks and finish() call this before writing anything, so the seed is the first line of
// the state file even in a run without a single frame.
void SimDriver::write_header_once() {
  if (header_written_) return;
  header_written_ = true;
  if (!state_) return;
  write(state_, "{\"seed\":" + double_text(system_.random.last_seed()) +
                    ",\"random_state\":" + std::to_string(system_.random.seeded_state()) + "}\n");
}

void SimDriver::before_frame(int frame) {
  write_header_once();
  // Tones and the end line carry this number: a tone queued between the start of frame 7 and the
  // start of frame 8 is logged under 7.
  frame_ = frame;
  const std::vector<std::uint8_t> bytes = keys_.bytes_for(frame);
  if (!bytes.empty()) machine_.send_keyboard_bytes(bytes);
}

void SimDriver::after_frame(int frame, const GameState& s) {
  write_header_once();
  if (state_) {
    JsonLine line;
    line.add("frame", frame)
        .add("player_x", s.player_x)
        .add("jump_height", s.jump_height)
        .add("jump_phase", s.jump_phase)
        .add("jump_active", s.jump_active)
        .add("taxi_x", s.taxi_x)
        .add("taxi_active", s.taxi_active)
        .add("player_zone", s.player_zone)
        .add("zone_x", s.zone_x)
        .add("hazard_cooldown", s.hazard_cooldown)
        .add("lives", s.lives)
        .add("energy", s.energy)
        .add("base_delay", s.base_delay)
        .add("score", s.score)
        .add("speed_up", s.speed_up)
        .add("scene_speed_up", s.scene_speed_up)
        .add("next_frame_time", s.next_frame_time)
        .add("shot_x", s.shot_x)
        .add("shot_y", s.shot_y)
        .add("tile_state", s.tile_state)
        .add("random_state", system_.random.state());
    write(state_, line.finish());
  }
  if (video_) video_->frame_done(frame, machine_.now());
  // After one screen that could not be written (a full disk, a read-only
  // mount) the others are not tried: the run goes on, its status will be 1.
  if (options_.screens_dir && !screens_failed_ &&
      (!options_.screen_frames || options_.screen_frames->contains(frame))) {
    std::string error;
    if (!write_screen(*options_.screens_dir / screen_file_name(frame), machine_.shown(), &error)) {
      note_problem(error);
      screens_failed_ = true;
    }
  }
}

void SimDriver::end_of_pass(int frames) {
  write_header_once();
  // The flag keeps Escape to one press per run, even if a later pass reaches the same count again.
  if (options_.frames && frames == *options_.frames && !escape_sent_) {
    escape_sent_ = true;
    machine_.send_keyboard_bytes(set1_bytes(Key::escape, true));
  }
}

void SimDriver::tone_queued(int frequency, int periods, std::int64_t start_period) {
  if (!tones_) return;
  write(tones_, JsonLine()
                    .add("frame", frame_)
                    .add("freq", frequency)
                    .add("periods", periods)
                    .add("start", start_period)
                    .finish());
}

void SimDriver::tone_stopped(std::int64_t period) {
  if (!tones_) return;
  write(tones_, JsonLine().add("frame", frame_).add("stop", period).finish());
}

std::int64_t SimDriver::sound_samples(int rate) {
  return samples_until(machine_.now(), rate) + rate / kSoundTailPerSecond;
}

std::optional<std::string> SimDriver::write_sound() {
  const int rate = options_.wav_rate;
  SpeakerRenderer renderer(rate, 0);
  const std::vector<SpeakerChange>& schedule = machine_.speaker_schedule();
  if (!schedule.empty()) renderer.schedule(schedule);
  const std::int64_t samples = sound_samples(rate);
  std::string error;
  if (!write_wav(
          *options_.wav_file, rate, samples,
          [&](std::span<std::int16_t> block) { renderer.render(block); }, &error)) {
    return error;
  }
  return std::nullopt;
}

std::optional<std::string> SimDriver::finish(const std::optional<Ending>& end) {
  write_header_once();
  // A run the machine gave up on did not end: it has no end line.
  if (state_ && end && end->reason != EndReason::gave_up) {
    write(state_, JsonLine().add("end", end_name(end->reason)).add("frame", frame_).finish());
  }
  if (options_.screens_dir && !screens_failed_) {
    // The last graphics picture is the screen as the program left it, before
    // the display went back to the text mode. A run that never left the
    // text mode has no picture to write.
    const ShownPicture& last = machine_.last_graphics();
    std::string error;
    if (last.width > 0 && !write_screen(*options_.screens_dir / "end.png", last, &error)) {
      note_problem(error);
    }
  }
  if (options_.wav_file) {
    if (auto error = write_sound()) note_problem(*error);
  }
  if (video_) {
    machine_.on_show(nullptr);
    if (auto error = video_->finish(machine_.speaker_schedule(),
                                    sound_samples(VideoRecording::kSampleRate))) {
      note_problem("--video: " + *error);
    }
    video_.reset();
  }
  if (options_.state_file) {
    if (auto error = close(state_, *options_.state_file)) note_problem(*error);
  }
  if (options_.tones_file) {
    if (auto error = close(tones_, *options_.tones_file)) note_problem(*error);
  }
  return problem_;
}

}  // namespace velota::sim
