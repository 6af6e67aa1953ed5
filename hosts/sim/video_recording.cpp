/*
 * Turns the pictures and speaker changes of a run into a video file, on the game's clock. Pictures
 * are coloured, scaled into one kept frame and added at their millisecond; sound is rendered from
 * the schedule a little behind the clock, and finish() renders what is left before it closes the
 * file. The first problem is kept in problem_, after which pictures and sound are ignored, and
 * finish() returns it. Progress goes to standard error and is wiped at the end.
 */
#include "hosts/sim/video_recording.h"

#include <algorithm>
#include <cstdio>

#include "hosts/common/coloured_picture.h"
#include "hosts/sim/wav.h"
#include "lib/files/standard_streams.h"

namespace velota::sim {

namespace {

// The sound is rendered this far behind the game's clock: what the game
// schedules from its clock on may still be replaced, what lies before it
// no longer; the renderer looks a fraction of a millisecond ahead.
constexpr Nanoseconds kSoundLag = 20'000'000;
constexpr std::size_t kSoundBlock = 4800;
constexpr auto kProgressEvery = std::chrono::milliseconds(250);
constexpr std::uint32_t kBlack = 0xFF000000u;

// Rounds to the nearest millisecond: 16,683,333 ns gives 17.
std::int64_t milliseconds(Nanoseconds at) { return (at + 500'000) / 1'000'000; }

}  // namespace

std::optional<VideoCodec> parse_video_codec(std::string_view text) {
  if (text == "vp9") return VideoCodec::vp9;
  if (text == "av1") return VideoCodec::av1;
  return std::nullopt;
}

std::optional<int> parse_video_scale(std::string_view text) {
  // Exactly one digit from 1 up to the limit, so "0", "10" and "2x" are all refused.
  if (text.size() != 1 || text[0] < '1' || text[0] > '0' + kMostVideoScale) return std::nullopt;
  return text[0] - '0';
}

std::unique_ptr<VideoRecording> VideoRecording::open(
    const VideoChoice& choice, std::vector<std::pair<std::string, std::string>> tags,
    Progress progress, std::string* error) {
  VideoFormat format;
  format.width = 640 * choice.scale;
  format.height = 480 * choice.scale;
  format.codec = choice.codec;
  format.sample_rate = kSampleRate;
  format.tags = std::move(tags);
  std::unique_ptr<VideoFile> file = VideoFile::open(choice.file, format, error);
  if (!file) return nullptr;
  if (const std::string note = video_codec_note(choice.codec); !note.empty()) {
    std::fprintf(stderr, "%s: note: %s\n", choice.program.c_str(), note.c_str());
  }
  // An empty name is what turns progress off in frame_done(), so no control sequences land in a
  // redirected log.
  if (!standard_error_is_terminal()) progress.name.clear();
  return std::make_unique<VideoRecording>(std::move(file), format.width, format.height,
                                          std::move(progress));
}

VideoRecording::VideoRecording(std::unique_ptr<VideoFile> file, int width, int height,
                               Progress progress)
    : file_(std::move(file)),
      width_(width),
      height_(height),
      progress_(std::move(progress)),
      frame_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kBlack) {
  // Black from the start, until the first picture.
  if (!file_->add_picture(frame_, 0)) note(file_->error());
}

// Wipes the progress line also when the recording is dropped without finish().
VideoRecording::~VideoRecording() { clear_progress(); }

void VideoRecording::note(const std::string& problem) {
  if (!problem_) problem_ = problem;
}

bool VideoRecording::too_long(Nanoseconds at) {
  if (at <= kMostVideoSeconds * 1'000'000'000) return false;
  note("the run is longer than " + std::to_string(kMostVideoSeconds / 3600) +
       " hours of play: no video");
  return true;
}

void VideoRecording::show(const ShownPicture& picture, Nanoseconds at) {
  if (problem_ || too_long(at)) return;
  const int w = picture.width, h = picture.height;
  const auto size =
      static_cast<std::size_t>(std::max(w, 0)) * static_cast<std::size_t>(std::max(h, 0));
  // A picture without pixels, such as the text mode's, is shown as black. Zeroing the scaled size
  // makes the next real picture count as whole, since frame_ no longer holds what was scaled
  // before.
  if (size == 0 || picture.pixels.size() < size) {
    std::fill(frame_.begin(), frame_.end(), kBlack);
    scaled_width_ = scaled_height_ = 0;
  } else {
    const bool whole = w != scaled_width_ || h != scaled_height_;
    if (whole) {
      scaler_.prepare(w, h, ScalePlan{{0, 0, width_, height_}, 1, 1}, true);
      scaled_width_ = w;
      scaled_height_ = h;
      picture_.assign(size, kBlack);
    }
    // Only the rows that differ from the picture before are scaled again.
    const ColourLookup lookup = argb_lookup(picture.palette);
    changes_.clear();
    for (int y = 0; y < h; ++y) {
      const std::uint8_t* in = picture.pixels.data() + static_cast<std::size_t>(y) * w;
      std::uint32_t* row = picture_.data() + static_cast<std::size_t>(y) * w;
      bool differs = false;
      for (int x = 0; x < w; ++x) {
        const std::uint32_t colour = lookup[in[x]];
        // Colours are compared, not palette indexes, so a change of palette alone also marks the
        // rows it touches.
        differs |= row[x] != colour;
        row[x] = colour;
      }
      if (!differs) continue;
      // Neighbouring changed rows join into one rectangle: rows 3, 4, 5 and 9 give one of height 3
      // at y 3 and one of height 1 at y 9.
      if (!changes_.empty() && changes_.back().y + changes_.back().h == y) {
        ++changes_.back().h;
      } else {
        changes_.push_back({0, y, w, 1});
      }
    }
    if (whole) {
      scaler_.scale(picture_, frame_.data(), width_);
    } else if (!changes_.empty()) {
      scaler_.scale_changes(picture_, changes_, frame_.data(), width_, written_);
    }
  }
  if (!file_->add_picture(frame_, milliseconds(at))) note(file_->error());
}

// The schedule must be in order of time, as the binary search relies on it. Changes before the
// point already rendered are left out; those at or after it are handed over again on each call.
void VideoRecording::schedule_from(const std::vector<SpeakerChange>& schedule) {
  // What the renderer has not reached yet may have been replaced since.
  const Nanoseconds reached = renderer_.rendered_until();
  const auto first =
      std::lower_bound(schedule.begin(), schedule.end(), reached,
                       [](const SpeakerChange& change, Nanoseconds at) { return change.at < at; });
  if (first != schedule.end()) renderer_.schedule(std::span(&*first, schedule.end() - first));
}

void VideoRecording::render_to(std::int64_t samples) {
  while (!problem_ && rendered_ < samples) {
    // The last block is cut to what is still missing: 10,000 samples go out as 4800, 4800 and 400.
    // rendered_ counts across calls, so a target already reached renders nothing.
    block_.resize(static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(kSoundBlock), samples - rendered_)));
    renderer_.render(block_);
    rendered_ += static_cast<std::int64_t>(block_.size());
    if (!file_->add_sound(block_)) note(file_->error());
  }
}

void VideoRecording::sound_until(const std::vector<SpeakerChange>& schedule, Nanoseconds now) {
  if (problem_ || now <= kSoundLag || too_long(now)) return;
  schedule_from(schedule);
  // With the clock at 50 ms, sound is rendered up to 30 ms; the rest waits for a later call or for
  // finish().
  render_to(samples_until(now - kSoundLag, kSampleRate));
}

void VideoRecording::frame_done(int frame, Nanoseconds now) {
  if (progress_.name.empty()) return;
  const auto wall = std::chrono::steady_clock::now();
  // The first line appears at once; later ones are limited by wall time, not by the game's clock,
  // which can run far faster.
  if (progress_shown_ && wall - last_progress_ < kProgressEvery) return;
  last_progress_ = wall;
  progress_shown_ = true;
  const double seconds = static_cast<double>(now) / 1e9;
  if (progress_.frames && *progress_.frames > 0) {
    // Each line overwrites the one before, and the closing sequence erases what a longer one left
    // behind.
    std::fprintf(stderr, "\r%s: video frame %d of %d (%d%%), %.0f s of play\033[K",
                 progress_.name.c_str(), frame, *progress_.frames,
                 static_cast<int>(100LL * frame / *progress_.frames), seconds);
  } else {
    std::fprintf(stderr, "\r%s: video frame %d, %.0f s of play\033[K", progress_.name.c_str(),
                 frame, seconds);
  }
  std::fflush(stderr);
}

void VideoRecording::clear_progress() {
  if (!progress_shown_) return;
  progress_shown_ = false;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
}

std::optional<std::string> VideoRecording::finish(const std::vector<SpeakerChange>& schedule,
                                                  std::int64_t samples) {
  clear_progress();
  // A long wait shows no picture: the sound's length is checked too.
  if (!problem_ && !too_long(samples / kSampleRate * 1'000'000'000)) {
    schedule_from(schedule);
    render_to(samples);
  }
  // The pictures stand to the last sample's end.
  const std::int64_t end_ms = (samples * 1000 + kSampleRate - 1) / kSampleRate;
  // The end is rounded up so that the last samples are not cut off: at 48,000 a second, 100
  // samples last 2.08 ms and end at 3.
  if (!problem_ && !file_->finish(end_ms)) note(file_->error());
  return problem_;
}

}  // namespace velota::sim
