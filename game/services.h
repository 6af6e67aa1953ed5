// Everything the game's rules call on, in one place.
#pragma once

#include "assets/input_file.h"
#include "input/keyboard.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/failure.h"
#include "platform/random.h"
#include "platform/text.h"
#include "platform/tone.h"

namespace velota {

struct Services {
  Failures& failures;
  Display& display;
  Text& text;
  Tone& tone;
  Clock& clock;
  Random& random;
  InputFiles& files;
  Keyboard& keyboard;
};

}  // namespace velota
