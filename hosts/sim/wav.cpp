/*
 * Writes mono 16-bit sound to a file: a 44-byte header first, then the samples in blocks the
 * caller fills on request. The header states the final length, so the sample count must be known
 * before any sound is made; samples_until gets it from a time span. The put helpers build both
 * header and samples in memory before they go to the output file.
 */
#include "hosts/sim/wav.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "lib/files/output_file.h"

namespace velota::sim {

namespace {

constexpr std::int64_t kBlockSamples = 48000;
constexpr std::uint32_t kHeaderBytes = 44;

// Low byte first, as WAV wants, whatever the byte order of the host: 0x1234 goes out as 34 12.
void put16(std::vector<char>& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void put32(std::vector<char>& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// The array of 5 is four letters and the closing null, which is left out.
void put_tag(std::vector<char>& out, const char (&tag)[5]) { out.insert(out.end(), tag, tag + 4); }

}  // namespace

std::int64_t samples_until(std::int64_t nanoseconds, int sample_rate) {
  // Whole seconds and the rest apart: nanoseconds times the rate would pass
  // 64 bits after about 192,000 s at 48 kHz.
  constexpr std::int64_t kNsPerSecond = 1'000'000'000;
  const std::int64_t seconds = nanoseconds / kNsPerSecond;
  const std::int64_t rest = nanoseconds % kNsPerSecond;
  // Adding one less than the divisor rounds up: 1.5 s at 48000 Hz gives 48000 + 24000 = 72000, and
  // a single nanosecond past a whole second costs one more sample.
  return seconds * sample_rate + (rest * sample_rate + kNsPerSecond - 1) / kNsPerSecond;
}

// Taking the header off first keeps the RIFF size, which is larger than the data size, within 32
// bits too.
std::int64_t most_wav_samples() { return (0xFFFFFFFFll - kHeaderBytes) / 2; }

bool write_wav(const std::filesystem::path& path, int sample_rate, std::int64_t sample_count,
               const std::function<void(std::span<std::int16_t>)>& fill, std::string* error) {
  if (sample_count < 0 || sample_count > most_wav_samples()) {
    if (error) {
      char text[160];
      std::snprintf(text, sizeof text,
                    ": %.0f s of sound is more than a WAV file holds (%.0f s at %d Hz)",
                    static_cast<double>(sample_count) / sample_rate,
                    static_cast<double>(most_wav_samples()) / sample_rate, sample_rate);
      *error = "cannot write " + path.string() + text;
    }
    return false;
  }
  const auto data_bytes = static_cast<std::uint32_t>(sample_count * 2);

  std::vector<char> header;
  put_tag(header, "RIFF");
  // The RIFF size counts what follows its own field, so the first 8 bytes are left out: 36 plus
  // the data.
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

  OutputFile out(path);
  out.write(std::string_view(header.data(), header.size()));
  std::vector<std::int16_t> block;
  std::vector<char> bytes;
  for (std::int64_t done = 0; done < sample_count && out.ok();) {
    const std::int64_t n = std::min(kBlockSamples, sample_count - done);
    // Cleared for each block, so samples that fill leaves alone are silence and not the block
    // before. 100000 samples come as 48000, 48000 and 4000.
    block.assign(static_cast<std::size_t>(n), 0);
    fill(block);
    bytes.clear();
    for (const std::int16_t s : block) put16(bytes, static_cast<std::uint16_t>(s));
    out.write(std::string_view(bytes.data(), bytes.size()));
    done += n;
  }
  // A write that failed in the loop only ends it early; the result is decided here.
  if (out.commit()) return true;
  if (error) *error = out.error();
  return false;
}

}  // namespace velota::sim
