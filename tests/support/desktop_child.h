// For the tests that start velota in a window (the x11_ tests, whose build
// names VELOTA_LEAK_SUPPRESSIONS): the environment it runs in there, and its
// end by Ctrl+C.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <utility>

#include "tests/support/child_process.h"

namespace velota::testing {

// The sanitiser's options (leaks of the system's graphics libraries are
// theirs, not ours) and a home of the test's own, where the settings are
// read and nothing of the person running the tests is; then `more`.
inline ChildProcess::Environment desktop_environment(const std::filesystem::path& home,
                                                     ChildProcess::Environment more = {}) {
  ChildProcess::Environment environment = {
      {"ASAN_OPTIONS", "fast_unwind_on_malloc=0"},
      {"LSAN_OPTIONS", "suppressions=" VELOTA_LEAK_SUPPRESSIONS},
      {"XDG_CONFIG_HOME", home.string()},
      {"HOME", home.string()}};
  for (auto& variable : more) environment.push_back(std::move(variable));
  return environment;
}

// Ctrl+C, as in the terminal velota was started from: it ends within
// `limit`, with status 0.
inline void end_by_ctrl_c(ChildProcess& velota, std::chrono::milliseconds limit) {
  velota.signal(SIGINT);
  const std::optional<int> code = velota.ended_within(limit);
  ASSERT_TRUE(code.has_value()) << "still running after Ctrl+C";
  EXPECT_EQ(*code, 0) << velota.err();
}

}  // namespace velota::testing
