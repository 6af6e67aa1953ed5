// How a run ended, as one word: what the simulator's state file and the web
// page both report, so that the two always name an end alike.
#pragma once

#include <string_view>

#include "platform/machine.h"

namespace velota {

std::string_view end_name(EndReason end);

}  // namespace velota
