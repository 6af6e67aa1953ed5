// WAV files of 16-bit mono PCM, written block by block so a long run's
// sound need not be held whole in memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

namespace velota::sim {

// The samples at `sample_rate` that cover the time from 0 to `nanoseconds`
// (rounded up), for any time the machine can reach.
std::int64_t samples_until(std::int64_t nanoseconds, int sample_rate);

// The most samples a WAV file holds: its sizes are 32-bit.
std::int64_t most_wav_samples();

// Writes `sample_count` samples at `sample_rate`, asking `fill` for them a
// block at a time in order, through an OutputFile (a failed write leaves
// what was under the name). False on failure, with `error` naming the path;
// more samples than a WAV file holds are refused before anything is written.
bool write_wav(const std::filesystem::path& path, int sample_rate, std::int64_t sample_count,
               const std::function<void(std::span<std::int16_t>)>& fill,
               std::string* error = nullptr);

}  // namespace velota::sim
