// WAV files of 16-bit mono PCM, written block by block so a long run's
// sound need not be held whole in memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

namespace velota::sim {

// Writes `sample_count` samples at `sample_rate`, asking `fill` for them a
// block at a time in order. False on failure, with `error` set.
bool write_wav(const std::filesystem::path& path, int sample_rate, std::int64_t sample_count,
               const std::function<void(std::span<std::int16_t>)>& fill,
               std::string* error = nullptr);

}  // namespace velota::sim
