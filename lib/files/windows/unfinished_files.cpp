#include "lib/files/unfinished_files.h"

namespace velota {

// Windows removes an unfinished file itself: it is made to go when its last
// handle closes (output_file.cpp), which the end of the program does
// however it comes. Nothing is kept here.
void remove_unfinished_files_at_end_signals() {}

UnfinishedFile::UnfinishedFile(const char*) {}

UnfinishedFile::~UnfinishedFile() = default;

}  // namespace velota
