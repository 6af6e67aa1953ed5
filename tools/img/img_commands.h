// velota-img's commands, callable without a process: args are what follows
// the program name; the result is the exit code.
#pragma once

#include <ostream>
#include <span>
#include <string>

namespace velota::img {

int run_img(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace velota::img
