// Temporary files that are still being written, kept where a signal handler
// can reach them: a program ended by SIGTERM, SIGINT or SIGHUP removes them
// before it dies of the signal, so a killed run leaves its finished outputs
// and no hidden half-written ones beside them.
#pragma once

namespace velota {

// Installs the handlers for SIGTERM, SIGINT and SIGHUP (a signal that is
// ignored, as under nohup, stays ignored). The handler removes every file
// still registered, then ends the program by the same signal.
// On Windows the files go with their handles however the program ends;
// the handler there is a console's, and only makes its end events (Ctrl+C,
// the console closed) wait while a temporary file is made or takes its
// name.
void remove_unfinished_files_at_end_signals();

// A registered path, removed from the registry when this goes. Registering
// fails quietly (the file is then only not removed at a signal) when the
// path is too long or every place is taken.
class UnfinishedFile {
 public:
  explicit UnfinishedFile(const char* path);
  ~UnfinishedFile();
  UnfinishedFile(const UnfinishedFile&) = delete;
  UnfinishedFile& operator=(const UnfinishedFile&) = delete;

 private:
  int slot_ = -1;
};

}  // namespace velota
