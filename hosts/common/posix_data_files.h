// The data files of a directory of the host's file system, for the hosts
// that have one (the desktop, the simulated machine; the web host's
// preloaded files look the same). The directory is taken as given: which
// one it is, is the program's choice (hosts/common/data_directory.h).
//
// A symbolic link placed in the directory is followed, like any other
// entry. Directories, devices and pipes are refused before an open could
// block on them.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/data_files.h"

namespace velota {

class PosixDataFiles : public DataFiles {
 public:
  explicit PosixDataFiles(std::filesystem::path directory) : directory_(std::move(directory)) {}

  int open(std::string_view name) override;
  Read read(std::span<std::uint8_t> out) override;
  void close() override { file_.reset(); }

  const std::filesystem::path& directory() const { return directory_; }

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  std::filesystem::path directory_;
  std::unique_ptr<std::FILE, FileCloser> file_;
};

}  // namespace velota
