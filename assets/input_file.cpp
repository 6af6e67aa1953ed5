/*
 * Turns data files into integers or into bytes in display memory. open_input_file pulls a whole
 * file into contents_, and reader_ then walks those bytes until close_input_file.
 * load_memory_image works in a buffer of its own and leaves both alone. Errors go to
 * Failures::raise, and the statements behind each raise count on it not returning.
 */
#include "assets/input_file.h"

#include "assets/memory_image.h"
#include "platform/data_files.h"
#include "platform/display.h"
#include "platform/failure.h"

namespace velota {

namespace {

constexpr std::uint16_t kMemory13Segment = 0xA000;
constexpr std::size_t kReadChunk = 64 * 1024;

bool well_formed(std::string_view name) {
  // The explicit length 3 keeps the 0x00 byte in the set; measured as a C string, the literal
  // would end before it.
  constexpr std::string_view kSeparators("/\\\0", 3);
  return name != "." && name.find("..") == std::string_view::npos &&
         name.find_first_of(kSeparators) == std::string_view::npos;
}

void check_name(Failures& failures, std::string_view name) {
  // An empty name would pass well_formed, so it needs this test of its own.
  if (name.empty()) failures.raise(failure::bad_file_name_or_number);
  if (!well_formed(name)) failures.raise(failure::bad_file_name);
}

// A file open at the host for the length of one call, closed however it ends.
class OpenFile {
 public:
  OpenFile(Failures& failures, DataFiles& files, std::string_view name) : files_(files) {
    if (const int failed = files_.open(name); failed != 0) failures.raise(failed);
  }
  ~OpenFile() { files_.close(); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

 private:
  DataFiles& files_;
};

// Reads the rest of the open file into `out`, reusing its room.
void read_whole(Failures& failures, DataFiles& files, std::vector<std::uint8_t>& out) {
  out.clear();
  for (;;) {
    const std::size_t old_size = out.size();
    out.resize(old_size + kReadChunk);
    const DataFiles::Read got = files.read({out.data() + old_size, kReadChunk});
    out.resize(old_size + got.bytes);
    if (out.size() > InputFiles::kMaxFileBytes) failures.raise(failure::out_of_memory);
    // A short read marks the end, so a file of exactly 64 KiB takes a second read that yields 0
    // bytes.
    if (got.bytes < kReadChunk) {
      if (got.failure != 0) failures.raise(got.failure);
      return;
    }
  }
}

}  // namespace

InputFiles::InputFiles(Failures& failures, DataFiles& files) : failures_(failures), files_(files) {}

void InputFiles::open_input_file(std::string_view name) {
  if (reader_) failures_.raise(failure::file_already_open);
  // Set behind the already-open check, so that failure still names the open file, but ahead of the
  // name check, so a bad name is the one reported.
  in_hand_ = name;
  check_name(failures_, name);
  {
    const OpenFile file(failures_, files_, name);
    read_whole(failures_, files_, contents_);
  }
  reader_.emplace(contents_);
}

std::int16_t InputFiles::read_integer() {
  if (!reader_) failures_.raise(failure::bad_file_name_or_number);
  const ReadResult result = reader_->read_integer();
  if (result.failure != 0) failures_.raise(result.failure);
  return result.value;
}

void InputFiles::close_input_file() {
  in_hand_.clear();
  // Goes before contents_ is cleared, because the reader was built over those bytes.
  reader_.reset();
  contents_.clear();
}

void InputFiles::load_memory_image(std::string_view name, std::uint16_t segment,
                                   std::uint16_t offset, Display& display) {
  if (segment != kMemory13Segment) failures_.raise(failure::illegal_function_call);
  const std::string open_before = in_hand_;
  in_hand_ = name;
  check_name(failures_, name);
  std::vector<std::uint8_t> image(kMemoryImageHeaderBytes);
  int read_error = 0;
  {
    const OpenFile file(failures_, files_, name);
    // Only the header and the L bytes it announces are read.
    DataFiles::Read got = files_.read(image);
    std::size_t have = got.bytes;
    if (got.failure == 0 && have == kMemoryImageHeaderBytes) {
      image.resize(kMemoryImageHeaderBytes + memory_image_body_length(image));
      got = files_.read({image.data() + have, image.size() - have});
      have += got.bytes;
    }
    read_error = got.failure;
    // Cut to the bytes that arrived; otherwise the zeros added by resize would pass for body bytes
    // and hide a short file.
    image.resize(have);
  }

  const MemoryImageCopy copy = copy_memory_image(image, display.memory13(), offset);
  if (copy.body_bytes_copied > 0) display.memory_written();
  // Raised only after the copy, so a partial picture is already in memory; a read error takes
  // precedence over a short file.
  if (read_error != 0) failures_.raise(read_error);
  if (!copy.complete) failures_.raise(failure::bad_file_mode);
  in_hand_ = open_before;
}

}  // namespace velota
