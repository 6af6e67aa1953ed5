// PipeWire's own protocol: a playback stream whose node asks the graph for
// one buffer a cycle (node.latency), filled on PipeWire's real-time data
// thread, so the program wakes once a graph cycle and never more. Through
// silence the stream is made inactive: the graph leaves the node out of its
// cycles (and a sink with nothing else to play stops its own), until sound
// is scheduled again. Once connected, the stream's own loop is run by that
// same data thread, not by a thread of its own: every step of a stop or a
// start, which PipeWire hands between its two loops, is then a call, not a
// wake-up of another thread and a wait for its answer.
#include "hosts/desktop/sound_device.h"

#ifdef VELOTA_HAVE_PIPEWIRE

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace velota {

namespace {

constexpr int kFrameBytes = 2;  // 16-bit mono

// Without a socket to talk to there is no server: say so before loading
// PipeWire's plugins, which costs start-up time.
bool pipewire_socket_there() {
  if (std::getenv("PIPEWIRE_REMOTE")) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  std::error_code error;
  return std::filesystem::exists(std::filesystem::path(runtime) / "pipewire-0", error);
}

class PipewireSoundDevice final : public SoundDevice {
 public:
  PipewireSoundDevice(int buffer_samples, SoundDevice::Fill fill, SoundDevice::Silent silent)
      : fill_(std::move(fill)), silent_(std::move(silent)), buffer_samples_(buffer_samples) {
    pw_init(nullptr, nullptr);
  }
  ~PipewireSoundDevice() override {
    {
      const std::scoped_lock lock(invoking_);
      if (attached_) {
        pw_loop_invoke(data_loop_, &PipewireSoundDevice::detach, 0, nullptr, 0, true, this);
      }
      attached_ = false;
    }
    if (main_loop_) pw_loop_enter(main_loop_);
    if (stream_) pw_stream_destroy(stream_);
    if (core_) pw_core_disconnect(core_);
    if (context_) pw_context_destroy(context_);
    if (main_loop_) {
      pw_loop_leave(main_loop_);
      pw_loop_destroy(main_loop_);
    }
    pw_deinit();
  }
  PipewireSoundDevice(const PipewireSoundDevice&) = delete;
  PipewireSoundDevice& operator=(const PipewireSoundDevice&) = delete;

  bool open(int rate, SoundDeadline give_up, std::string* error) {
    main_loop_ = pw_loop_new(nullptr);
    if (!main_loop_) return fail(error, "cannot make PipeWire's loop");
    context_ = pw_context_new(main_loop_, nullptr, 0);
    if (!context_) return fail(error, "cannot make a PipeWire context");
    data_loop_ = pw_data_loop_get_loop(pw_context_get_data_loop(context_));
    // Connecting runs the stream's loop on this thread; then the data
    // thread takes it over.
    pw_loop_enter(main_loop_);
    const bool ready = connect(rate, give_up, error);
    pw_loop_leave(main_loop_);
    if (!ready) return false;
    const std::scoped_lock lock(invoking_);
    if (pw_loop_invoke(data_loop_, &PipewireSoundDevice::attach, 0, nullptr, 0, true, this) < 0 ||
        !attached_) {
      return fail(error, "cannot run PipeWire's loop on its data thread");
    }
    connected_ = true;
    return true;
  }

  bool lost() const override { return lost_.load(); }

  bool rests() const override { return true; }
  void wake() override {
    const std::scoped_lock lock(invoking_);
    if (attached_) {
      pw_loop_invoke(data_loop_, &PipewireSoundDevice::activate, 0, nullptr, 0, false, this);
    }
  }

  int buffer_samples() const override { return buffer_samples_; }
  std::string description() const override {
    std::string text = "PipeWire (node.latency ";
    text.append(latency_);
    text.append(")");
    return text;
  }

 private:
  static bool fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
  }

  // On the opening thread, inside the stream's loop.
  bool connect(int rate, SoundDeadline give_up, std::string* error) {
    core_ = pw_context_connect(context_, nullptr, 0);
    if (!core_) return fail(error, "no PipeWire server answers");
    latency_ = pipewire_node_latency(buffer_samples_, rate);
    pw_properties* properties = pw_properties_new(
        PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback", PW_KEY_MEDIA_ROLE, "Game",
        PW_KEY_APP_NAME, "Velota", PW_KEY_NODE_LATENCY, latency_.c_str(), nullptr);
    stream_ = pw_stream_new(core_, "Speaker", properties);
    if (!stream_) return fail(error, "cannot make a PipeWire stream");
    events_.version = PW_VERSION_STREAM_EVENTS;
    events_.state_changed = &PipewireSoundDevice::on_state;
    events_.process = &PipewireSoundDevice::on_process;
    pw_stream_add_listener(stream_, &listener_, &events_, this);

    std::array<std::uint8_t, 512> pod_memory{};
    spa_pod_builder builder{};
    spa_pod_builder_init(&builder, pod_memory.data(),
                         static_cast<std::uint32_t>(pod_memory.size()));
    spa_audio_info_raw format{};
    format.format = SPA_AUDIO_FORMAT_S16;
    format.rate = static_cast<std::uint32_t>(rate);
    format.channels = 1;
    format.position[0] = SPA_AUDIO_CHANNEL_MONO;
    const spa_pod* params[] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &format)};
    const auto flags = static_cast<pw_stream_flags>(
        PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS);
    if (pw_stream_connect(stream_, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, params, 1) < 0) {
      return fail(error, "PipeWire refused the stream");
    }
    // Connected once the server has made the node (paused until the session
    // manager links it to a sink); an error, or no answer in time, fails.
    while (state_ != PW_STREAM_STATE_PAUSED && state_ != PW_STREAM_STATE_STREAMING) {
      if (state_ == PW_STREAM_STATE_ERROR) return fail(error, "PipeWire ended the stream");
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          give_up - std::chrono::steady_clock::now());
      if (left.count() <= 0) return fail(error, "the PipeWire server did not answer in time");
      if (pw_loop_iterate(main_loop_, static_cast<int>(left.count()) + 1) < 0) {
        return fail(error, "PipeWire's loop failed");
      }
    }
    return true;
  }

  // The data thread's: from here on it runs the stream's loop whenever that
  // has something to do, and rests the stream after a silent buffer.
  static int attach(spa_loop*, bool, std::uint32_t, const void*, std::size_t, void* data) {
    auto* self = static_cast<PipewireSoundDevice*>(data);
    pw_loop_enter(self->main_loop_);
    self->main_loop_ready_ =
        pw_loop_add_io(self->data_loop_, pw_loop_get_fd(self->main_loop_), SPA_IO_IN, false,
                       &PipewireSoundDevice::run_main_loop, self);
    self->rest_asked_ = pw_loop_add_event(self->data_loop_, &PipewireSoundDevice::rest, self);
    if (!self->main_loop_ready_ || !self->rest_asked_) {
      detach(nullptr, false, 0, nullptr, 0, self);
      return 0;
    }
    self->attached_ = true;
    // What came while the loop changed hands.
    pw_loop_iterate(self->main_loop_, 0);
    return 0;
  }

  // The data thread's: hands the stream's loop back to whoever destroys it.
  static int detach(spa_loop*, bool, std::uint32_t, const void*, std::size_t, void* data) {
    auto* self = static_cast<PipewireSoundDevice*>(data);
    if (self->rest_asked_) pw_loop_destroy_source(self->data_loop_, self->rest_asked_);
    if (self->main_loop_ready_) pw_loop_destroy_source(self->data_loop_, self->main_loop_ready_);
    self->rest_asked_ = nullptr;
    self->main_loop_ready_ = nullptr;
    pw_loop_leave(self->main_loop_);
    return 0;
  }

  static void run_main_loop(void* data, int, std::uint32_t) {
    auto* self = static_cast<PipewireSoundDevice*>(data);
    pw_loop_iterate(self->main_loop_, 0);
  }

  // Once connected, a stream that errs or is unconnected lost its server.
  static void on_state(void* data, pw_stream_state, pw_stream_state state, const char*) {
    auto* self = static_cast<PipewireSoundDevice*>(data);
    self->state_ = state;
    if (self->connected_ &&
        (state == PW_STREAM_STATE_ERROR || state == PW_STREAM_STATE_UNCONNECTED)) {
      self->lost_ = true;
    }
  }

  // The graph's cycle: one buffer, as many samples as it asks for.
  static void on_process(void* data) {
    auto* self = static_cast<PipewireSoundDevice*>(data);
    pw_buffer* buffer = pw_stream_dequeue_buffer(self->stream_);
    if (!buffer) return;
    bool silent = false;
    spa_data& plane = buffer->buffer->datas[0];
    if (plane.data) {
      std::uint32_t samples = plane.maxsize / kFrameBytes;
      if (buffer->requested != 0) {
        samples = std::min(samples, static_cast<std::uint32_t>(buffer->requested));
      }
      silent = self->fill_({static_cast<std::int16_t*>(plane.data), samples});
      plane.chunk->offset = 0;
      plane.chunk->stride = kFrameBytes;
      plane.chunk->size = samples * kFrameBytes;
    }
    pw_stream_queue_buffer(self->stream_, buffer);
    // Not inside the cycle: the stream changes state between cycles.
    if (silent && self->rest_asked_) {
      pw_loop_signal_event(self->data_loop_, self->rest_asked_);
    }
  }

  // Between cycles, on the data thread: unless sound came meanwhile.
  static void rest(void* data, std::uint64_t) {
    auto* self = static_cast<PipewireSoundDevice*>(data);
    if (self->active_ && self->silent_()) {
      pw_stream_set_active(self->stream_, false);
      self->active_ = false;
    }
  }

  static int activate(spa_loop*, bool, std::uint32_t, const void*, std::size_t, void* data) {
    auto* self = static_cast<PipewireSoundDevice*>(data);
    if (!self->active_) {
      pw_stream_set_active(self->stream_, true);
      self->active_ = true;
    }
    return 0;
  }

  SoundDevice::Fill fill_;
  SoundDevice::Silent silent_;
  int buffer_samples_;
  std::string latency_;
  pw_loop* main_loop_ = nullptr;  // the stream's; run by the data thread once attached
  pw_loop* data_loop_ = nullptr;
  pw_context* context_ = nullptr;
  pw_core* core_ = nullptr;
  pw_stream* stream_ = nullptr;
  spa_hook listener_{};
  pw_stream_events events_{};
  pw_stream_state state_ = PW_STREAM_STATE_UNCONNECTED;
  std::atomic<bool> connected_{false};
  std::atomic<bool> lost_{false};
  // The data thread's once attached:
  spa_source* main_loop_ready_ = nullptr;
  spa_source* rest_asked_ = nullptr;  // none: the stream is not to rest (not attached)
  bool active_ = true;
  // Other threads hand work to the data thread one at a time.
  std::mutex invoking_;
  bool attached_ = false;  // with invoking_
};

}  // namespace

std::unique_ptr<SoundDevice> open_pipewire_device(int rate, int buffer_samples,
                                                  SoundDevice::Fill fill,
                                                  SoundDevice::Silent silent, SoundDeadline give_up,
                                                  std::string* error) {
  if (!pipewire_socket_there()) {
    if (error) *error = "no PipeWire server here";
    return nullptr;
  }
  auto device =
      std::make_unique<PipewireSoundDevice>(buffer_samples, std::move(fill), std::move(silent));
  if (!device->open(rate, give_up, error)) return nullptr;
  return device;
}

}  // namespace velota

#else

namespace velota {

std::unique_ptr<SoundDevice> open_pipewire_device(int, int, SoundDevice::Fill, SoundDevice::Silent,
                                                  SoundDeadline, std::string* error) {
  if (error) *error = "this build has no PipeWire output";
  return nullptr;
}

}  // namespace velota

#endif
