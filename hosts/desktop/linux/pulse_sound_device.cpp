// PulseAudio's own client library, on a threaded main loop of its own. The
// buffer attributes (sound_choice.h) make the server ask for one whole
// buffer at a time, so this thread and the server each wake about once a
// buffer, where SDL's output leaves the request size to the server, which
// picks a quarter of the buffer. Through silence the stream is corked, once
// what the server holds of it is silence too: neither this thread nor the
// sink wakes for it until sound is scheduled again.
#include "hosts/desktop/sound_device.h"

#ifdef VELOTA_HAVE_PULSE

#include <pulse/pulseaudio.h>
#include <pulse/rtclock.h>

#include <algorithm>
#include <atomic>

namespace velota {

namespace {

constexpr int kFrameBytes = 2;  // 16-bit mono

class PulseSoundDevice final : public SoundDevice {
 public:
  PulseSoundDevice(int buffer_samples, SoundDevice::Fill fill, SoundDevice::Silent silent)
      : fill_(std::move(fill)), silent_(std::move(silent)), buffer_samples_(buffer_samples) {}
  ~PulseSoundDevice() override {
    if (!loop_) return;
    pa_threaded_mainloop_stop(loop_);
    if (stream_) {
      pa_stream_disconnect(stream_);
      pa_stream_unref(stream_);
    }
    if (context_) {
      pa_context_disconnect(context_);
      pa_context_unref(context_);
    }
    pa_threaded_mainloop_free(loop_);
  }
  PulseSoundDevice(const PulseSoundDevice&) = delete;
  PulseSoundDevice& operator=(const PulseSoundDevice&) = delete;

  bool open(int rate, SoundDeadline give_up_at, std::string* error) {
    loop_ = pa_threaded_mainloop_new();
    if (!loop_) return fail(error, "cannot make PulseAudio's main loop");
    pa_threaded_mainloop_set_name(loop_, "velota-sound");
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Velota");
    if (!context_) return fail(error, "cannot make a PulseAudio context");
    pa_context_set_state_callback(context_, &PulseSoundDevice::on_change, this);
    // Never start a server: without one the next output is tried.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      return fail(error, pa_strerror(pa_context_errno(context_)));
    }
    if (pa_threaded_mainloop_start(loop_) < 0)
      return fail(error, "cannot start PulseAudio's thread");
    Lock lock(loop_);
    // A server that takes the connection and never answers ends the waits.
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
        give_up_at - std::chrono::steady_clock::now());
    pa_time_event* give_up = pa_context_rttime_new(
        context_,
        pa_rtclock_now() + static_cast<pa_usec_t>(std::max<std::int64_t>(0, left.count())),
        &PulseSoundDevice::on_give_up, this);
    const bool ready = connect_stream(rate, error);
    if (give_up) pa_threaded_mainloop_get_api(loop_)->time_free(give_up);
    ready_ = ready;
    return ready;
  }

  bool lost() const override { return lost_.load(); }

  bool rests() const override { return true; }
  void wake() override {
    Lock lock(loop_);
    if (!corked_) return;
    corked_ = false;
    silence_written_ = 0;
    // What it holds is silence, and keeps the delay the pacing found:
    // flushing it would start the sound sooner, but the pacing would then
    // bend the pitch for a while to find its delay again.
    if (pa_operation* o = pa_stream_cork(stream_, 0, nullptr, nullptr)) pa_operation_unref(o);
  }

  int buffer_samples() const override { return buffer_samples_; }
  std::string description() const override {
    std::string text = "PulseAudio (requests of ";
    text.append(std::to_string(minreq_samples_));
    text.append(" samples)");
    return text;
  }

 private:
  // The main loop's lock, held while this thread talks to the server.
  class Lock {
   public:
    explicit Lock(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
    ~Lock() { pa_threaded_mainloop_unlock(loop_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    pa_threaded_mainloop* loop_;
  };

  // With the main loop's lock held.
  bool connect_stream(int rate, std::string* error) {
    if (!wait_for([this] {
          const pa_context_state_t state = pa_context_get_state(context_);
          return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        }) ||
        pa_context_get_state(context_) != PA_CONTEXT_READY) {
      return fail(error, pa_strerror(pa_context_errno(context_)));
    }
    pa_sample_spec samples{};
    samples.format = PA_SAMPLE_S16NE;
    samples.rate = static_cast<std::uint32_t>(rate);
    samples.channels = 1;
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "game");
    stream_ = pa_stream_new_with_proplist(context_, "Speaker", &samples, nullptr, properties);
    pa_proplist_free(properties);
    if (!stream_) return fail(error, pa_strerror(pa_context_errno(context_)));
    pa_stream_set_state_callback(stream_, &PulseSoundDevice::on_stream_change, this);
    pa_stream_set_write_callback(stream_, &PulseSoundDevice::on_write, this);
    pa_stream_set_started_callback(stream_, &PulseSoundDevice::on_started, this);
    pa_stream_set_underflow_callback(stream_, &PulseSoundDevice::on_underflow, this);
    const PulseBufferSizes sizes = pulse_buffer_sizes(buffer_samples_, kFrameBytes);
    pa_buffer_attr attributes{};
    attributes.maxlength = sizes.maxlength;
    attributes.tlength = sizes.tlength;
    attributes.prebuf = sizes.prebuf;
    attributes.minreq = sizes.minreq;
    attributes.fragsize = static_cast<std::uint32_t>(-1);
    // Early requests: the server sets its sink's latency to one request,
    // so the sink too wakes about once a buffer. (Asking it to adjust the
    // latency to the target length instead drove a null sink to half a
    // millisecond, and the server's own CPU up threefold.)
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_EARLY_REQUESTS);
    if (pa_stream_connect_playback(stream_, nullptr, &attributes, flags, nullptr, nullptr) < 0) {
      return fail(error, pa_strerror(pa_context_errno(context_)));
    }
    if (!wait_for([this] {
          const pa_stream_state_t state = pa_stream_get_state(stream_);
          return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
        }) ||
        pa_stream_get_state(stream_) != PA_STREAM_READY) {
      return fail(error, pa_strerror(pa_context_errno(context_)));
    }
    if (const pa_buffer_attr* got = pa_stream_get_buffer_attr(stream_)) {
      minreq_samples_ = static_cast<int>(got->minreq) / kFrameBytes;
      held_samples_ = static_cast<std::size_t>(got->tlength) / kFrameBytes;
    }
    return true;
  }

  bool fail(std::string* error, const char* why) {
    if (error) *error = gave_up_ ? "the PulseAudio server did not answer in time" : why;
    return false;
  }

  // With the lock held: waits for `done`, signalled by the state callbacks,
  // or for the time to give up.
  template <typename Done>
  bool wait_for(Done done) {
    while (!done()) {
      if (gave_up_) return false;
      pa_threaded_mainloop_wait(loop_);
    }
    return true;
  }

  static void on_give_up(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data) {
    auto* self = static_cast<PulseSoundDevice*>(data);
    self->gave_up_ = true;
    pa_threaded_mainloop_signal(self->loop_, 0);
  }

  // Once ready, a context or stream that fails means the server went away.
  static void on_change(pa_context* context, void* data) {
    auto* self = static_cast<PulseSoundDevice*>(data);
    if (self->ready_ && !PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) self->lost_ = true;
    pa_threaded_mainloop_signal(self->loop_, 0);
  }
  static void on_stream_change(pa_stream* stream, void* data) {
    auto* self = static_cast<PulseSoundDevice*>(data);
    if (self->ready_ && !PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) self->lost_ = true;
    pa_threaded_mainloop_signal(self->loop_, 0);
  }

  // Playing, or waiting for its buffer to fill before it starts (again).
  static void on_started(pa_stream*, void* self) {
    static_cast<PulseSoundDevice*>(self)->playing_ = true;
  }
  static void on_underflow(pa_stream*, void* self) {
    static_cast<PulseSoundDevice*>(self)->playing_ = false;
  }

  // The server's request for `bytes`: written in place, in its own memory.
  static void on_write(pa_stream* stream, std::size_t bytes, void* data) {
    auto* self = static_cast<PulseSoundDevice*>(data);
    while (bytes >= kFrameBytes) {
      void* place = nullptr;
      std::size_t size = bytes;
      if (pa_stream_begin_write(stream, &place, &size) < 0 || !place) return;
      size -= size % kFrameBytes;
      if (size == 0) return;
      const bool silent = self->fill_({static_cast<std::int16_t*>(place), size / kFrameBytes});
      if (pa_stream_write(stream, place, size, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
      bytes -= size;
      self->silence_written_ = silent ? self->silence_written_ + size / kFrameBytes : 0;
    }
    // The sound's end has left the server's buffer: nothing is lost by
    // stopping it (which holds what it has). A schedule since the fill
    // has woken us already, or is waiting for the lock to. A stream that
    // has not started yet (or again, after running dry) is left to start.
    if (!self->corked_ && self->playing_ && self->silence_written_ > self->held_samples_ &&
        self->silent_()) {
      self->corked_ = true;
      if (pa_operation* o = pa_stream_cork(stream, 1, nullptr, nullptr)) pa_operation_unref(o);
    }
  }

  SoundDevice::Fill fill_;
  SoundDevice::Silent silent_;
  int buffer_samples_;
  int minreq_samples_ = 0;
  // With the main loop's lock: the server's target fill, the silence
  // written since the sound ended, whether the stream is stopped, and
  // whether it has started playing.
  std::size_t held_samples_ = 0;
  std::size_t silence_written_ = 0;
  bool corked_ = false;
  bool playing_ = false;
  bool gave_up_ = false;  // with the main loop's lock
  bool ready_ = false;    // with the main loop's lock
  std::atomic<bool> lost_{false};
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
};

}  // namespace

std::unique_ptr<SoundDevice> open_pulse_device(int rate, int buffer_samples, SoundDevice::Fill fill,
                                               SoundDevice::Silent silent, SoundDeadline give_up,
                                               std::string* error) {
  auto device =
      std::make_unique<PulseSoundDevice>(buffer_samples, std::move(fill), std::move(silent));
  if (!device->open(rate, give_up, error)) return nullptr;
  return device;
}

}  // namespace velota

#else

namespace velota {

std::unique_ptr<SoundDevice> open_pulse_device(int, int, SoundDevice::Fill, SoundDevice::Silent,
                                               SoundDeadline, std::string* error) {
  if (error) *error = "this build has no PulseAudio output";
  return nullptr;
}

}  // namespace velota

#endif
