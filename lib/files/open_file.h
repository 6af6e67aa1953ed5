// A C stream on a file named by a path of the file system, by the path's own
// characters (wide ones on Windows, so that any name opens). The mode is
// std::fopen's, always in binary, with two letters more: "x" with "w"
// creates the file only where nothing has the name yet, not even a link,
// and "e" keeps the file from the programs this one starts. Null on
// failure, with errno set.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>

namespace velota {

std::FILE* open_file(const std::filesystem::path& path, const char* mode);

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace velota
