/*
 * Matches a requested name against directory entries, folding only A to Z, and supplies the host
 * whose opens and reads always fail.
 */
#include "platform/data_files.h"

#include "platform/failure.h"

namespace velota {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::optional<std::string> match_data_file(std::string_view name,
                                           std::span<const std::string> entries) {
  const std::string* best = nullptr;
  for (const std::string& entry : entries) {
    // An exact match wins at once, even after a case-folded candidate was found.
    if (entry == name) return entry;
    // Keeps the smallest candidate: for "a.dat", "A.DAT" beats "A.dat" because 'D' sorts before
    // 'd'.
    if (same_ignoring_case(entry, name) && (best == nullptr || entry < *best)) best = &entry;
  }
  if (best == nullptr) return std::nullopt;
  return *best;
}

int NoDataFiles::open(std::string_view /*name*/) { return failure::file_not_found; }

DataFiles::Read NoDataFiles::read(std::span<std::uint8_t> /*out*/) {
  return {0, failure::bad_file_name_or_number};
}

}  // namespace velota
