// PipeWire and PulseAudio are Linux's sound servers: on Windows the sound
// plays through SDL's output (WASAPI), the only one the build lists.
#include "hosts/desktop/sound_device.h"

namespace velota {

std::unique_ptr<SoundDevice> open_pipewire_device(int, int, SoundDevice::Fill, SoundDevice::Silent,
                                                  SoundDeadline, std::string* error) {
  if (error) *error = "Windows has no PipeWire";
  return nullptr;
}

std::unique_ptr<SoundDevice> open_pulse_device(int, int, SoundDevice::Fill, SoundDevice::Silent,
                                               SoundDeadline, std::string* error) {
  if (error) *error = "Windows has no PulseAudio";
  return nullptr;
}

}  // namespace velota
