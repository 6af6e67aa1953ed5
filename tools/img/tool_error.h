// The failures of the picture tools: a message for the user, printed on one
// line by the program's main. A UsageError is a command line the tool cannot
// use (exit status 2); any other ToolError is a failure at run time, of an
// input or an output (exit status 1).
#pragma once

#include <stdexcept>
#include <string>

namespace velota::img {

class ToolError : public std::runtime_error {
 public:
  explicit ToolError(const std::string& message) : std::runtime_error(message) {}
};

class UsageError : public ToolError {
 public:
  using ToolError::ToolError;
};

}  // namespace velota::img
