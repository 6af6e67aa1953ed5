// SDL's output: whatever audio driver SDL finds (or SDL_AUDIODRIVER names).
#include <SDL.h>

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
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  int buffer_samples() const override { return buffer_samples_; }
  std::string description() const override {
    std::string text = "SDL (";
    text.append(driver_);
    text.append(")");
    return text;
  }

 private:
  static void callback(void* self, Uint8* stream, int bytes) {
    auto* samples = reinterpret_cast<std::int16_t*>(stream);
    static_cast<SdlSoundDevice*>(self)->fill_(
        {samples, static_cast<std::size_t>(bytes) / sizeof(std::int16_t)});
  }

  SoundDevice::Fill fill_;
  SDL_AudioDeviceID device_ = 0;
  int buffer_samples_ = 0;
  std::string driver_;
};

}  // namespace

std::unique_ptr<SoundDevice> open_sdl_device(int rate, int buffer_samples, SoundDevice::Fill fill,
                                             std::string* error) {
  auto device = std::make_unique<SdlSoundDevice>(std::move(fill));
  if (!device->open(rate, buffer_samples, error)) return nullptr;
  return device;
}

}  // namespace velota
