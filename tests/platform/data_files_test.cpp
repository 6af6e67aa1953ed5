// The case-blind choice of a data file among a directory's entries, which
// every host's file service makes the same way.
#include "platform/data_files.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velota {
namespace {

TEST(DataFiles, ANameFindsItsEntryWhateverTheLetterCase) {
  struct Case {
    std::string name;
    std::vector<std::string> entries;
    std::optional<std::string> found;
  };
  const std::vector<Case> cases = {
      {"york", {"YORK"}, "YORK"},
      {"YORK", {"york", "spri"}, "york"},
      {"York", {"yoRK", "YORK", "york"}, "YORK"},  // the first byte by byte
      {"york", {"YORK", "york"}, "york"},          // exactly the name wins
      {"outro.bas", {"OUTRO.BAS"}, "OUTRO.BAS"},
      {"spri", {"spri2", "sprI "}, std::nullopt},
      {"spri", {}, std::nullopt},
      // Only A to Z fold: other bytes must be the same.
      {"caf\xc3\xa9", {"CAF\xc3\x89"}, std::nullopt},
      {"a_b", {"A_B", "A-B"}, "A_B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(match_data_file(c.name, c.entries), c.found);
  }
}

TEST(DataFiles, AMachineWithoutDataFilesFindsNone) {
  NoDataFiles none;
  EXPECT_EQ(none.open("spri"), 53);
}

}  // namespace
}  // namespace velota
