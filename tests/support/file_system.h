// What the test's file system lets a test make: links, and files or folders
// that this user cannot read or search.
#pragma once

#include <filesystem>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace velota::testing {

// Whether a test can make symbolic links: the C++ library for Windows makes
// none, and Wine none that its programs then see.
#ifdef _WIN32
inline constexpr bool kLinksCanBeMade = false;
#else
inline constexpr bool kLinksCanBeMade = true;
#endif

// A symbolic link at `link` to `target`; false where none can be made.
inline bool make_symlink(const std::filesystem::path& target, const std::filesystem::path& link) {
  if (!kLinksCanBeMade) return false;
  std::filesystem::create_symlink(target, link);
  return true;
}

// Whether taking permissions away keeps this user out: not for root, who
// reads everything, nor on Windows, where a file's permissions are its
// read-only mark and any file can be read.
inline bool permissions_keep_out() {
#ifdef _WIN32
  return false;
#else
  return geteuid() != 0;
#endif
}

}  // namespace velota::testing
