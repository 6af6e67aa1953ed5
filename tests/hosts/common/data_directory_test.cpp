/*
 * Checks which data directory gets chosen, and which source is reported for it, when several could
 * supply one. The table test builds a small directory tree for each row, fills the sources from
 * the same row and compares the chosen path and its origin. Together the rows fix the order:
 * command line, environment, settings file, installed data, then a build tree. A second test
 * covers a relative name, which depends on the process's working directory instead of a temporary
 * root.
 */
#include "hosts/common/data_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/game_data.h"

namespace velota {
namespace {

namespace fs = std::filesystem;
using From = DataDirectory::From;

// Where an installation keeps the data beside the programs' folder `bin`
// (on Linux in the games' folder of ../share, on Windows bin/data).
std::string installed(const std::string& bin) {
  // Normalising works on the text alone, so the folder need not exist yet and the result can serve
  // both as a folder to create and as the expected answer. The constant has to be relative, since
  // joining an absolute path would discard bin.
  return (fs::path(bin) / VELOTA_DATA_FROM_BIN).lexically_normal().generic_string();
}

// A little tree of folders and files, every path relative to a fresh root,
// so each case also shows that a prefix moved as a whole still works.
struct Case {
  std::string name;
  std::vector<std::string> folders;
  std::vector<std::string> files;
  std::string executable;
  // Without a value the source was not given at all.
  std::optional<std::string> command_line;
  // An empty string differs from no value here: the variable is set, but to nothing.
  std::optional<std::string> environment;
  std::string expected;  // relative to the root
  // The value installed is also expected when nothing was found, so it does not promise that the
  // directory exists.
  From from;
  // Last and with a default, so rows without a settings file can leave it out.
  std::optional<std::string> settings_file = {};
};

// A build tree is known by its CMakeCache.txt: b/app/velota finds b/data beside that file, while
// x/data without one is passed over.
TEST(DataDirectory, TheFirstSourceThatNamesOrHoldsTheData) {
  const std::vector<Case> cases = {
      {"installed beside bin",
       {"usr/bin", installed("usr/bin")},
       {},
       "usr/bin/velota",
       {},
       {},
       installed("usr/bin"),
       From::installed},
      {"installed beside games",
       {"opt/v/games", installed("opt/v/games")},
       {},
       "opt/v/games/velota",
       {},
       {},
       installed("opt/v/games"),
       From::installed},
      {"a build tree",
       {"b/app", "b/data"},
       {"b/CMakeCache.txt"},
       "b/app/velota",
       {},
       {},
       "b/data",
       From::build_tree},
      {"installed data wins over a build tree",
       {"b/app", "b/data", installed("b/app")},
       {"b/CMakeCache.txt"},
       "b/app/velota",
       {},
       {},
       installed("b/app"),
       From::installed},
      {"a data/ folder outside a build tree is not taken",
       {"x/bin", "x/data"},
       {},
       "x/bin/velota",
       {},
       {},
       installed("x/bin"),
       From::installed},
      {"nothing found names the installed place",
       {"usr/bin"},
       {},
       "usr/bin/velota",
       {},
       {},
       installed("usr/bin"),
       From::installed},
      {"the environment over the installed data",
       {"usr/bin", installed("usr/bin"), "mine"},
       {},
       "usr/bin/velota",
       {},
       "mine",
       "mine",
       From::environment},
      {"an empty environment variable counts as unset",
       {"usr/bin", installed("usr/bin")},
       {},
       "usr/bin/velota",
       {},
       "",
       installed("usr/bin"),
       From::installed},
      {"the command line over everything",
       {"usr/bin", installed("usr/bin"), "mine", "cl"},
       {},
       "usr/bin/velota",
       "cl",
       "mine",
       "cl",
       From::command_line},
      {"the settings file over the installed data",
       {"usr/bin", installed("usr/bin"), "conf"},
       {},
       "usr/bin/velota",
       {},
       {},
       "conf",
       From::settings_file,
       "conf"},
      {"the environment over the settings file",
       {"usr/bin", "mine", "conf"},
       {},
       "usr/bin/velota",
       {},
       "mine",
       "mine",
       From::environment,
       "conf"},
      {"a named directory is taken even when it is missing",
       {"usr/bin"},
       {},
       "usr/bin/velota",
       "nowhere",
       {},
       "nowhere",
       From::command_line},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir root;
    // Parents are created too, so b exists before b/CMakeCache.txt is written into it.
    for (const std::string& folder : c.folders) fs::create_directories(root.path() / folder);
    for (const std::string& file : c.files) testing::write_file(root.path() / file, "");

    DataDirectorySources sources;
    sources.executable = root.path() / c.executable;
    // Named paths as a player gives them: absolute here, relative below.
    if (c.command_line) sources.command_line = root.path() / *c.command_line;
    // Joining the root with an empty string would give the root itself, a named directory, so the
    // empty value is passed on unjoined.
    if (c.environment)
      sources.environment = c.environment->empty() ? "" : root.path() / *c.environment;
    if (c.settings_file) sources.settings_file = root.path() / *c.settings_file;

    const DataDirectory chosen = choose_data_directory(sources);
    EXPECT_EQ(chosen.path, (root.path() / c.expected).lexically_normal());
    EXPECT_EQ(chosen.from, c.from);
  }
}

TEST(DataDirectory, ARelativeNameIsTakenFromTheWorkingDirectory) {
  DataDirectorySources sources;
  sources.executable = "/nowhere/bin/velota";
  // The parent step cancels pictures, leaving data under the working directory; no such folder has
  // to exist.
  sources.command_line = "pictures/../data";
  const DataDirectory chosen = choose_data_directory(sources);
  EXPECT_TRUE(chosen.path.is_absolute());
  EXPECT_EQ(chosen.path, (fs::current_path() / "data").lexically_normal());
}

}  // namespace
}  // namespace velota
