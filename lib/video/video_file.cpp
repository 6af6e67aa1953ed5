/*
 * Encodes pictures and mono sound with FFmpeg's libraries and muxes both into one WebM stream,
 * whose bytes reach an OutputFile through a write and a seek callback. VideoFile::open checks for
 * the encoders, then start builds muxer, codecs and I/O before anything can be added. A picture is
 * held until the next one, or the end, tells how long it stood; sound is cut into frames of the
 * encoder's size. Both pass through encode, which moves the finished packets to the muxer. finish
 * flushes the codecs, writes the trailer and commits the file. Once an error is recorded, further
 * calls return false.
 */
#include "lib/video/video_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "lib/files/output_file.h"
#include "lib/video/yuv_converter.h"

namespace velota {

namespace {

// Sound of square waves needs little: Opus keeps its edges at this rate.
constexpr std::int64_t kSoundBitRate = 64000;
// A key frame at least this often, so that a player can seek.
constexpr int kMostFramesBetweenKeys = 240;
// 65536 bytes: the muxer's small writes gather here before write_bytes sees them.
constexpr int kIoBuffer = 1 << 16;

// An encoder and how it is asked for speed and quality; `full_colour`:
// whether it takes 4:4:4 pictures (else 4:2:0).
struct EncoderChoice {
  // Null means that no usable encoder was found; callers test this before anything else.
  const AVCodec* codec = nullptr;
  bool full_colour = true;
};

bool takes(const AVCodec* codec, AVPixelFormat wanted) {
  // An encoder that lists no formats counts as not taking the wanted one. The list itself ends at
  // AV_PIX_FMT_NONE.
  if (!codec->pix_fmts) return false;
  for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f) {
    if (*f == wanted) return true;
  }
  return false;
}

// The first encoder of the codec that keeps every pixel's colour, else one
// that keeps a quarter of it (SVT-AV1 takes only 4:2:0).
EncoderChoice encoder_for(VideoCodec codec) {
  static constexpr const char* kVp9[] = {"libvpx-vp9"};
  static constexpr const char* kAv1[] = {"libaom-av1", "libsvtav1"};
  const std::span<const char* const> names = codec == VideoCodec::vp9
                                                 ? std::span<const char* const>(kVp9)
                                                 : std::span<const char* const>(kAv1);
  EncoderChoice quarter;
  for (const char* name : names) {
    const AVCodec* found = avcodec_find_encoder_by_name(name);
    if (!found) continue;
    // A 4:4:4 encoder ends the search at once, even when a 4:2:0 one came earlier in the list.
    if (takes(found, AV_PIX_FMT_YUV444P)) return {found, true};
    // Kept as a fallback while the search goes on. With libaom-av1 absent and libsvtav1 taking
    // just 4:2:0, the loop runs out and {libsvtav1, false} is returned.
    if (!quarter.codec && takes(found, AV_PIX_FMT_YUV420P)) quarter = {found, false};
  }
  return quarter;
}

const char* codec_name(VideoCodec codec) { return codec == VideoCodec::vp9 ? "VP9" : "AV1"; }

std::string av_message(const char* what, int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return std::string(what) + ": " + text;
}

#if LIBAVFORMAT_VERSION_MAJOR >= 61
using WrittenBytes = const std::uint8_t*;
#else
using WrittenBytes = std::uint8_t*;
#endif

class FfmpegVideoFile final : public VideoFile {
 public:
  explicit FfmpegVideoFile(const std::filesystem::path& path) : out_(path) {}
  ~FfmpegVideoFile() override;
  // The object owns raw FFmpeg pointers and hands its own address to the I/O callbacks, so it can
  // be neither copied nor moved.
  FfmpegVideoFile(const FfmpegVideoFile&) = delete;
  FfmpegVideoFile& operator=(const FfmpegVideoFile&) = delete;

  bool start(const VideoFormat& format);
  bool add_picture(std::span<const std::uint32_t> argb, std::int64_t at_ms) override;
  bool add_sound(std::span<const std::int16_t> samples) override;
  bool finish(std::int64_t end_ms) override;
  const std::string& error() const override { return error_; }

 private:
  bool fail(std::string why);
  bool open_video(const VideoFormat& format);
  bool open_sound(const VideoFormat& format);
  bool send_picture(std::int64_t duration_ms);
  bool send_sound(int samples);
  // Sends `frame` (null: the end) and writes every packet it gives back.
  bool encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame);
  static int write_bytes(void* opaque, WrittenBytes bytes, int size);
  static std::int64_t seek_to(void* opaque, std::int64_t offset, int whence);

  OutputFile out_;
  // Where the next byte goes, and the furthest end reached so far; they differ once the muxer has
  // seeked back.
  std::int64_t position_ = 0, size_ = 0;
  int width_ = 0, height_ = 0;
  bool full_colour_ = true;
  AVFormatContext* format_ = nullptr;
  AVIOContext* io_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVCodecContext* sound_ = nullptr;
  // Both streams belong to format_ and go with it, so the destructor does not free them itself.
  AVStream* video_stream_ = nullptr;
  AVStream* sound_stream_ = nullptr;
  AVFrame* picture_ = nullptr;
  AVFrame* samples_frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  bool header_written_ = false;
  YuvConverter converter_;  // knows what picture_ holds
  bool pending_ = false;    // picture_ waits for the next moment to know its length
  std::int64_t pending_ms_ = 0;
  // Keyed by the picture's pts, because an encoder may give a packet back several pictures after
  // its frame went in.
  std::map<std::int64_t, std::int64_t> durations_;  // of pictures sent, by moment
  std::vector<std::int16_t> samples_;               // less than a sound frame
  // Counted in samples, which is also the unit of the sound's time base, so it serves as the next
  // frame's pts.
  std::int64_t samples_sent_ = 0;
  bool finished_ = false;
  std::string error_;
};

// Also runs after a start that stopped halfway: the FFmpeg calls here accept pointers that are
// still null.
FfmpegVideoFile::~FfmpegVideoFile() {
  av_packet_free(&packet_);
  av_frame_free(&picture_);
  av_frame_free(&samples_frame_);
  avcodec_free_context(&video_);
  avcodec_free_context(&sound_);
  if (format_) avformat_free_context(format_);
  // avio_context_free leaves the buffer alone, so it is freed first, and through io_, since FFmpeg
  // may have replaced the one that start allocated.
  if (io_) av_freep(&io_->buffer);
  avio_context_free(&io_);
}

// Keeps the first reason and ignores later ones, which are often just its consequences. The
// constant false lets callers fail and return in one statement.
bool FfmpegVideoFile::fail(std::string why) {
  if (error_.empty()) error_ = "cannot write " + out_.path().string() + ": " + why;
  return false;
}

int FfmpegVideoFile::write_bytes(void* opaque, WrittenBytes bytes, int size) {
  auto& self = *static_cast<FfmpegVideoFile*>(opaque);
  if (!self.out_.write(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(size)))) {
    // FFmpeg gets just a code; the real reason stays in out_, where encode and finish pick it up.
    return AVERROR(EIO);
  }
  self.position_ += size;
  // Overwriting earlier bytes must not shrink the size: at position 100 of 1000, writing 50 bytes
  // gives position 150 and size still 1000.
  self.size_ = std::max(self.size_, self.position_);
  return size;
}

std::int64_t FfmpegVideoFile::seek_to(void* opaque, std::int64_t offset, int whence) {
  auto& self = *static_cast<FfmpegVideoFile*>(opaque);
  std::int64_t target = offset;
  // AVSEEK_FORCE is a hint added to the mode and is masked off. AVSEEK_SIZE asks for the size and
  // must not move the position.
  switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
      return self.size_;
    case SEEK_CUR:
      target += self.position_;
      break;
    case SEEK_END:
      target += self.size_;
      break;
    case SEEK_SET:
      break;
    default:
      return AVERROR(EINVAL);
  }
  // position_ changes only after the file itself has moved, so a refused seek leaves the two in
  // step.
  if (target < 0 || !self.out_.seek(target)) return AVERROR(ESPIPE);
  self.position_ = target;
  return target;
}

bool FfmpegVideoFile::start(const VideoFormat& format) {
  // What goes wrong is said in the file's error, once; not in the libraries' log.
  av_log_set_level(AV_LOG_QUIET);
  if (!out_.ok()) {
    error_ = out_.error();
    return false;
  }
  width_ = format.width;
  height_ = format.height;
  int code = avformat_alloc_output_context2(&format_, nullptr, "webm", nullptr);
  if (code < 0 || !format_) return fail(av_message("the WebM writer", code));
  // Both streams must exist before the header is written, as the header describes them. The video
  // is made first and gets index 0, the sound index 1.
  if (!open_video(format) || !open_sound(format)) return false;
  packet_ = av_packet_alloc();
  if (!packet_) return fail("out of memory");

  // Has to come from av_malloc, because FFmpeg may free or reallocate it.
  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBuffer));
  if (!buffer) return fail("out of memory");
  io_ = avio_alloc_context(buffer, kIoBuffer, 1, this, nullptr, &write_bytes,
                           out_.seekable() ? &seek_to : nullptr);
  if (!io_) {
    // A failed avio_alloc_context has not taken the buffer over, so the destructor could not reach
    // it through io_.
    av_free(buffer);
    return fail("out of memory");
  }
  // Tells the muxer whether it may go back and fill in values that it learns later.
  io_->seekable = out_.seekable() ? AVIO_SEEKABLE_NORMAL : 0;
  format_->pb = io_;
  // Marks pb as the caller's own, so that freeing it is left to the destructor.
  format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  // Set before the header is written, while the muxer can still put them in it. Flag 0 copies both
  // strings, and a name given twice keeps its last value.
  for (const auto& [name, value] : format.tags) {
    av_dict_set(&format_->metadata, name.c_str(), value.c_str(), 0);
  }
  code = avformat_write_header(format_, nullptr);
  if (code < 0) return fail(av_message("the WebM header", code));
  header_written_ = true;
  return true;
}

bool FfmpegVideoFile::open_video(const VideoFormat& format) {
  const EncoderChoice encoder = encoder_for(format.codec);
  // The dereference holds because video_unavailable makes the same search and so has a message
  // whenever the encoder is null.
  if (!encoder.codec) return fail(*video_unavailable(format.codec));
  full_colour_ = encoder.full_colour;
  video_ = avcodec_alloc_context3(encoder.codec);
  if (!video_) return fail("out of memory");
  video_->width = width_;
  video_->height = height_;
  video_->pix_fmt = full_colour_ ? AV_PIX_FMT_YUV444P : AV_PIX_FMT_YUV420P;
  // One tick is a millisecond, so a picture's at_ms is used unchanged as its pts.
  video_->time_base = {1, 1000};
  video_->sample_aspect_ratio = {1, 1};
  // Counted in pictures, not in time: pictures that stand long put the key frames further apart in
  // seconds.
  video_->gop_size = kMostFramesBetweenKeys;
  video_->thread_count = format.threads;
  video_->bit_rate = 0;  // constant quality
  // These four only label the stream for players and convert nothing: the planes that converter_
  // fills have to match them, limited range included.
  video_->colorspace = AVCOL_SPC_BT709;
  video_->color_primaries = AVCOL_PRI_BT709;
  video_->color_trc = AVCOL_TRC_BT709;
  video_->color_range = AVCOL_RANGE_MPEG;
  // Puts the codec's setup data in the context instead of in the packets. It has to be set before
  // avcodec_open2, and the copy into codecpar below then carries that data to the muxer.
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // Measured on a won game (the README's figures): VP9's realtime mode
  // encodes four times faster but makes files twice as large; its "good"
  // mode at its fastest speed still encodes twice as fast as the game plays
  // on one core. libaom's realtime mode is as small and faster. At these
  // qualities the pictures stand above 36 dB against the simulator's.
  AVDictionary* options = nullptr;
  const std::string name = encoder.codec->name;
  if (name == "libvpx-vp9") {
    av_dict_set(&options, "deadline", "good", 0);
    av_dict_set(&options, "cpu-used", "5", 0);
    av_dict_set(&options, "crf", "30", 0);
    av_dict_set(&options, "row-mt", "1", 0);
  } else if (name == "libaom-av1") {
    av_dict_set(&options, "usage", "realtime", 0);
    av_dict_set(&options, "cpu-used", "8", 0);
    av_dict_set(&options, "crf", "30", 0);
    av_dict_set(&options, "row-mt", "1", 0);
  } else {
    av_dict_set(&options, "preset", "10", 0);
    av_dict_set(&options, "crf", "30", 0);
  }
  const int code = avcodec_open2(video_, encoder.codec, &options);
  // avcodec_open2 leaves the entries it did not use in the dictionary, so it is freed whether or
  // not the encoder opened.
  av_dict_free(&options);
  if (code < 0) return fail(av_message(encoder.codec->name, code));

  video_stream_ = avformat_new_stream(format_, nullptr);
  if (!video_stream_) return fail("out of memory");
  video_stream_->time_base = video_->time_base;
  video_stream_->sample_aspect_ratio = video_->sample_aspect_ratio;
  if (avcodec_parameters_from_context(video_stream_->codecpar, video_) < 0) {
    return fail("out of memory");
  }

  picture_ = av_frame_alloc();
  if (!picture_) return fail("out of memory");
  picture_->format = video_->pix_fmt;
  picture_->width = width_;
  picture_->height = height_;
  // The planes are sized from the format, width and height set just above, so those must come
  // first.
  if (av_frame_get_buffer(picture_, 0) < 0) return fail("out of memory");
  return true;
}

bool FfmpegVideoFile::open_sound(const VideoFormat& format) {
  const AVCodec* opus = avcodec_find_encoder_by_name("libopus");
  if (!opus) return fail("FFmpeg's libraries here have no Opus encoder (libopus)");
  sound_ = avcodec_alloc_context3(opus);
  if (!sound_) return fail("out of memory");
  // Interleaved 16-bit samples lie in one plane, which is why add_sound can copy straight into
  // data[0].
  sound_->sample_fmt = AV_SAMPLE_FMT_S16;
  sound_->sample_rate = format.sample_rate;
  av_channel_layout_default(&sound_->ch_layout, 1);
  sound_->bit_rate = kSoundBitRate;
  // One tick is one sample, so pts values are plain sample counts.
  sound_->time_base = {1, format.sample_rate};
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) sound_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  const int code = avcodec_open2(sound_, opus, nullptr);
  if (code < 0) return fail(av_message("libopus", code));

  sound_stream_ = avformat_new_stream(format_, nullptr);
  if (!sound_stream_) return fail("out of memory");
  sound_stream_->time_base = sound_->time_base;
  if (avcodec_parameters_from_context(sound_stream_->codecpar, sound_) < 0) {
    return fail("out of memory");
  }
  samples_frame_ = av_frame_alloc();
  if (!samples_frame_) return fail("out of memory");
  samples_frame_->format = sound_->sample_fmt;
  samples_frame_->sample_rate = sound_->sample_rate;
  // The encoder fixes frame_size when it opens, so this has to follow avcodec_open2. At 48000 Hz a
  // 20 ms frame is 960 samples.
  samples_frame_->nb_samples = sound_->frame_size;
  if (av_channel_layout_copy(&samples_frame_->ch_layout, &sound_->ch_layout) < 0 ||
      av_frame_get_buffer(samples_frame_, 0) < 0) {
    return fail("out of memory");
  }
  return true;
}

bool FfmpegVideoFile::add_picture(std::span<const std::uint32_t> argb, std::int64_t at_ms) {
  if (!error_.empty() || finished_) return false;
  if (argb.size() != static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)) {
    return fail("a picture of the wrong size");
  }
  if (pending_ && at_ms < pending_ms_) return fail("a picture earlier than the one before");
  // A later picture settles the length of the held one: with pictures at 0 and 250, the first is
  // sent now with 250 ms. At an equal moment nothing is sent, and the new pixels simply overwrite
  // the held ones.
  if (pending_ && at_ms > pending_ms_ && !send_picture(at_ms - pending_ms_)) return false;
  // The encoder may still hold the frame sent last: then it gets its own copy.
  if (av_frame_make_writable(picture_) < 0) return fail("out of memory");
  converter_.convert(argb, width_, height_, full_colour_,
                     {{picture_->data[0], picture_->data[1], picture_->data[2]},
                      {picture_->linesize[0], picture_->linesize[1], picture_->linesize[2]}});
  pending_ = true;
  pending_ms_ = at_ms;
  return true;
}

bool FfmpegVideoFile::send_picture(std::int64_t duration_ms) {
  picture_->pts = pending_ms_;
  // Noted before encoding, as encode may look it up during this very call.
  durations_[pending_ms_] = duration_ms;
  pending_ = false;
  return encode(video_, video_stream_, picture_);
}

bool FfmpegVideoFile::add_sound(std::span<const std::int16_t> samples) {
  if (!error_.empty() || finished_) return false;
  samples_.insert(samples_.end(), samples.begin(), samples.end());
  const auto frame = static_cast<std::size_t>(sound_->frame_size);
  std::size_t used = 0;
  // Sends whole frames and keeps the rest for the next call. With frames of 960, 400 samples held
  // and 1000 added make 1400: one frame goes out and 440 stay.
  while (samples_.size() - used >= frame) {
    std::memcpy(samples_frame_->data[0], samples_.data() + used, frame * sizeof(std::int16_t));
    used += frame;
    if (!send_sound(static_cast<int>(frame))) return false;
  }
  // Erased once after the loop, so the remainder is shifted a single time however many frames were
  // sent.
  samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(used));
  return true;
}

bool FfmpegVideoFile::send_sound(int samples) {
  samples_frame_->nb_samples = samples;
  // A frame starts where the samples before it end: 0, 960, 1920 and so on.
  samples_frame_->pts = samples_sent_;
  samples_sent_ += samples;
  const bool sent = encode(sound_, sound_stream_, samples_frame_);
  // The encoder took its own copy or reference; the next samples need a frame to write to.
  if (sent && av_frame_make_writable(samples_frame_) < 0) return fail("out of memory");
  return sent;
}

bool FfmpegVideoFile::encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
  int code = avcodec_send_frame(codec, frame);
  if (code < 0) return fail(av_message(codec->codec->name, code));
  for (;;) {
    code = avcodec_receive_packet(codec, packet_);
    // EAGAIN means the codec wants more input, EOF that a flush is complete. Draining until one of
    // them comes leaves the codec ready to accept the next frame.
    if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
    if (code < 0) return fail(av_message(codec->codec->name, code));
    if (codec == video_) {
      // The packet may belong to an earlier picture than the one just sent, so its length is found
      // by pts. This precedes the rescaling, while both are still in the codec's ticks.
      const auto known = durations_.find(packet_->pts);
      if (known != durations_.end()) {
        packet_->duration = known->second;
        durations_.erase(known);
      }
    }
    packet_->stream_index = stream->index;
    // avformat_write_header may have changed the stream's time base. At 48000 Hz, sound pts 960
    // becomes 20 in a stream that counts milliseconds.
    av_packet_rescale_ts(packet_, codec->time_base, stream->time_base);
    // Orders the packets of the two streams by time, holding some back if need be. It takes over
    // the packet's data and leaves packet_ blank for the next round.
    code = av_interleaved_write_frame(format_, packet_);
    // The output's own reason goes in first, since fail keeps an error that is already there.
    if (code < 0 && !out_.ok()) error_ = out_.error();
    if (code < 0) return fail(av_message("WebM", code));
  }
}

bool FfmpegVideoFile::finish(std::int64_t end_ms) {
  if (!error_.empty() || finished_) return false;
  // Set before the work starts, so a second call is refused even if this one fails.
  finished_ = true;
  // The last picture stands at least 1 ms: held from 1000, it gets 200 for an end of 1200, but 1
  // for an end of 1000 or earlier.
  if (pending_ && !send_picture(std::max<std::int64_t>(1, end_ms - pending_ms_))) return false;
  // The null frame flushes the encoder, which takes no pictures after it.
  if (!encode(video_, video_stream_, nullptr)) return false;
  // add_sound leaves less than a full frame, so this fits the buffer. Opus accepts a short frame
  // only as the last one, so it must come just before the flush.
  if (!samples_.empty()) {
    std::memcpy(samples_frame_->data[0], samples_.data(), samples_.size() * sizeof(std::int16_t));
    if (!send_sound(static_cast<int>(samples_.size()))) return false;
  }
  if (!encode(sound_, sound_stream_, nullptr)) return false;
  const int code = av_write_trailer(format_);
  // Pushes the bytes still in the buffer through write_bytes. Without this before the commit, the
  // file could take its name with its end missing.
  avio_flush(io_);
  if (!out_.ok()) error_ = out_.error();
  if (code < 0) return fail(av_message("WebM", code));
  // Committing comes last, so a failure in any step above leaves the name untaken.
  if (!out_.ok() || !out_.commit()) {
    error_ = out_.error();
    return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> video_unavailable(VideoCodec codec) {
  if (!encoder_for(codec).codec) {
    return std::string("FFmpeg's libraries here have no ") + codec_name(codec) + " encoder (" +
           (codec == VideoCodec::vp9 ? "libvpx-vp9" : "libaom-av1 or libsvtav1") + ")";
  }
  // The sound stream is part of every file written here, so a missing Opus encoder rules out both
  // codecs.
  if (!avcodec_find_encoder_by_name("libopus")) {
    return std::string("FFmpeg's libraries here have no Opus encoder (libopus)");
  }
  return std::nullopt;
}

std::string video_codec_note(VideoCodec codec) {
  const EncoderChoice encoder = encoder_for(codec);
  // No encoder at all gives no note either: video_unavailable reports that case.
  if (!encoder.codec || encoder.full_colour) return "";
  return std::string(encoder.codec->name) +
         " keeps a quarter of the colour (4:2:0): the one-pixel patterns blur";
}

std::unique_ptr<VideoFile> VideoFile::open(const std::filesystem::path& path,
                                           const VideoFormat& format, std::string* error) {
  // Asked before the FfmpegVideoFile exists, so a missing encoder is reported without creating any
  // output.
  if (const auto missing = video_unavailable(format.codec)) {
    if (error) *error = path.string() + ": " + *missing;
    return nullptr;
  }
  auto file = std::make_unique<FfmpegVideoFile>(path);
  // On failure the message is copied out first, since the file and its error go away on return.
  if (!file->start(format)) {
    if (error) *error = file->error();
    return nullptr;
  }
  return file;
}

}  // namespace velota
