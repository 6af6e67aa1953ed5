// SDL's output: whatever audio driver SDL finds (or SDL_AUDIODRIVER names).
// SDL opens its driver with no time limit, and a sound server that takes the
// connection and never answers holds it for a minute or more: it opens on a
// thread of its own, which the program waits for only until its deadline
// and then leaves to finish (and close the device) by itself.
#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "hosts/desktop/quiet_standard_error.h"
#include "hosts/desktop/sound_device.h"

namespace velota {

namespace {

class SdlSoundDevice final : public SoundDevice {
 public:
  explicit SdlSoundDevice(SoundDevice::Fill fill) : fill_(std::move(fill)) {}
  ~SdlSoundDevice() override {
    if (device_ != 0) {
      SDL_CloseAudioDevice(device_);
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
  }
  SdlSoundDevice(const SdlSoundDevice&) = delete;
  SdlSoundDevice& operator=(const SdlSoundDevice&) = delete;

  // Opened paused: it asks for nothing until play().
  bool open(int rate, int buffer_samples, std::string* error) {
    const QuietStandardError quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      if (error) *error = SDL_GetError();
      return false;
    }
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = static_cast<Uint16>(buffer_samples);
    want.callback = &SdlSoundDevice::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the device wants.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
      if (error) *error = SDL_GetError();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    buffer_samples_ = have.samples;
    const char* driver = SDL_GetCurrentAudioDriver();
    driver_ = driver ? driver : "unknown";
    return true;
  }
  void play() { SDL_PauseAudioDevice(device_, 0); }

  int buffer_samples() const override { return buffer_samples_; }
  // SDL stops a device whose server or card went away.
  bool lost() const override { return SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED; }
  std::string description() const override {
    std::string text = "SDL (";
    text.append(driver_);
    text.append(")");
    return text;
  }

 private:
  static void callback(void* self, Uint8* stream, int bytes) {
    auto* samples = reinterpret_cast<std::int16_t*>(stream);
    // SDL counts bytes while Fill takes samples: 1024 bytes are 512 mono samples of 16 bits.
    static_cast<SdlSoundDevice*>(self)->fill_(
        {samples, static_cast<std::size_t>(bytes) / sizeof(std::int16_t)});
  }

  SoundDevice::Fill fill_;
  SDL_AudioDeviceID device_ = 0;
  int buffer_samples_ = 0;
  std::string driver_;
};

// One opening at a time: SDL's audio start is not to be entered twice.
std::atomic<bool> opening_under_way{false};

// What the opening thread and the one waiting for it share.
struct Opening {
  std::mutex mutex;
  std::condition_variable done_changed;
  bool done = false;       // with mutex
  bool abandoned = false;  // with mutex: the opener closes the device itself
  bool opened = false;
  std::string error;
  std::unique_ptr<SdlSoundDevice> device;
  int rate = 0;
  int buffer_samples = 0;
  std::shared_ptr<Opening> kept_by_thread;  // itself, let go when the thread ends
};

int open_on_its_thread(void* data) {
  const std::shared_ptr<Opening> kept = std::move(static_cast<Opening*>(data)->kept_by_thread);
  Opening& opening = *kept;
  std::string problem;
  const bool opened = opening.device->open(opening.rate, opening.buffer_samples, &problem);
  std::unique_lock lock(opening.mutex);
  opening.done = true;
  opening.opened = opened;
  opening.error = std::move(problem);
  if (opening.abandoned) {
    lock.unlock();
    opening.device.reset();  // closed before it ever asked for sound
  } else {
    opening.done_changed.notify_all();
  }
  opening_under_way.store(false);
  return 0;
}

}  // namespace

std::unique_ptr<SoundDevice> open_sdl_device(int rate, int buffer_samples, SoundDevice::Fill fill,
                                             SoundDeadline give_up, std::string* error) {
  const auto refuse = [error](std::string why) {
    if (error) *error = std::move(why);
    return nullptr;
  };
  if (opening_under_way.exchange(true))
    return refuse("SDL's output is still opening since the last try");
  auto opening = std::make_shared<Opening>();
  opening->device = std::make_unique<SdlSoundDevice>(std::move(fill));
  opening->rate = rate;
  opening->buffer_samples = buffer_samples;
  // A thread of SDL's, which frees what SDL keeps for a thread when it ends.
  opening->kept_by_thread = opening;
  SDL_Thread* thread = SDL_CreateThread(&open_on_its_thread, "velota-sdl-open", opening.get());
  if (!thread) {
    opening->kept_by_thread.reset();
    opening_under_way.store(false);
    return refuse(SDL_GetError());
  }
  SDL_DetachThread(thread);
  std::unique_lock lock(opening->mutex);
  if (!opening->done_changed.wait_until(lock, give_up, [&] { return opening->done; })) {
    opening->abandoned = true;
    return refuse("SDL's output did not open in time");
  }
  if (!opening->opened) return refuse(opening->error);
  opening->device->play();
  return std::move(opening->device);
}

}  // namespace velota
