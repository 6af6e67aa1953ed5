// The one kind of failure of the picture tools: a message for the user,
// printed on one line by the program's main.
#pragma once

#include <stdexcept>
#include <string>

namespace velota::img {

class ToolError : public std::runtime_error {
 public:
  explicit ToolError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace velota::img
