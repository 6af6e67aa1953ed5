/*
 * Writes a whole WAV file in one forward pass. The header comes first, with its sizes worked out
 * from the sample count, so nothing is patched afterwards; the samples then follow in blocks that
 * the caller's function fills. Bytes are put together by hand, which makes the file the same on a
 * machine of either byte order.
 */
#include "app/sim/wav.h"

#include <algorithm>
#include <fstream>
#include <vector>

namespace velota::sim {

namespace {

constexpr std::int64_t kBlockSamples = 48000;
constexpr std::uint32_t kHeaderBytes = 44;

// Low byte first, as WAV wants: 0x1234 becomes 34 12.
void put16(std::vector<char>& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void put32(std::vector<char>& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// The array's fifth character is the literal's closing zero, which is not written.
void put_tag(std::vector<char>& out, const char (&tag)[5]) { out.insert(out.end(), tag, tag + 4); }

}  // namespace

bool write_wav(const std::filesystem::path& path, int sample_rate, std::int64_t sample_count,
               const std::function<void(std::span<std::int16_t>)>& fill, std::string* error) {
  const auto fail = [&](const std::string& what) {
    if (error) *error = what + " " + path.string();
    return false;
  };
  // The sizes in the header are 32-bit.
  const std::int64_t max_samples = (0xFFFFFFFFll - kHeaderBytes) / 2;
  // Checked before the narrowing below; the limit comes to 2147483625 samples.
  if (sample_count < 0 || sample_count > max_samples) return fail("too much sound for");
  const auto data_bytes = static_cast<std::uint32_t>(sample_count * 2);

  std::vector<char> header;
  put_tag(header, "RIFF");
  // This size leaves out the tag and itself, 8 bytes: 48000 samples give 36 + 96000 = 96036.
  put32(header, kHeaderBytes - 8 + data_bytes);
  put_tag(header, "WAVE");
  put_tag(header, "fmt ");
  put32(header, 16);  // size of the format block
  put16(header, 1);   // PCM
  put16(header, 1);   // mono
  put32(header, static_cast<std::uint32_t>(sample_rate));
  put32(header, static_cast<std::uint32_t>(sample_rate) * 2);  // bytes per second
  put16(header, 2);                                            // bytes per sample frame
  put16(header, 16);                                           // bits per sample
  put_tag(header, "data");
  put32(header, data_bytes);

  std::ofstream out(path, std::ios::binary);
  if (!out) return fail("cannot write");
  out.write(header.data(), static_cast<std::streamsize>(header.size()));

  std::vector<std::int16_t> block;
  std::vector<char> bytes;
  for (std::int64_t done = 0; done < sample_count;) {
    // The last block may be shorter: 100000 samples go out as 48000, 48000 and 4000.
    const std::int64_t n = std::min(kBlockSamples, sample_count - done);
    // Zeroed each time, so samples that fill leaves alone are silence and not the previous block.
    block.assign(static_cast<std::size_t>(n), 0);
    fill(block);
    bytes.clear();
    for (const std::int16_t s : block) put16(bytes, static_cast<std::uint16_t>(s));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    done += n;
  }
  out.flush();
  // Stream errors stick, so one check after the flush covers every write above. A file cut short
  // by a failure stays on disk.
  if (!out) return fail("cannot write");
  return true;
}

}  // namespace velota::sim
