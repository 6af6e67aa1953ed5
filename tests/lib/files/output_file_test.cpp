// Output files as the user finds them afterwards: under their name only once
// committed, with nothing else beside them, in a folder and under a name of
// any letters, and the replaced file's kind kept (its permissions on POSIX,
// its attributes on Windows) or the replacing refused.
#include "lib/files/output_file.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "lib/files/path_text.h"
#include "support/game_data.h"

namespace velota {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in the folder, as text.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.insert(text_of_path(entry.path().filename()));
  }
  return names;
}

TEST(OutputFileTest, TakesTheNameOnlyWhenCommittedAndLeavesNothingBeside) {
  struct Case {
    const char* what;
    bool there_before;
    bool committed;
    const char* after;  // nullptr: no file
  };
  const Case cases[] = {
      {"a new file committed", false, true, "new"},
      {"a new file given up", false, false, nullptr},
      {"a file replaced", true, true, "new"},
      {"a replacement given up", true, false, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::TempDir dir;
    const fs::path path = dir.path() / "out.txt";
    if (c.there_before) testing::write_file(path, "old");
    {
      OutputFile file(path);
      ASSERT_TRUE(file.write(std::string_view("new"))) << file.error();
      EXPECT_EQ(contents(path), c.there_before ? "old" : "") << "the name taken before the commit";
      if (c.committed) {
        EXPECT_TRUE(file.commit()) << file.error();
      }
    }
    if (c.after) {
      EXPECT_EQ(contents(path), c.after);
      EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"out.txt"});
    } else {
      EXPECT_TRUE(names_in(dir.path()).empty());
    }
  }
}

// The letters of the name go through as they are, in the message too.
TEST(OutputFileTest, NamesAFileInAnyLetters) {
  const testing::TempDir dir;
  const fs::path folder = dir.path() / path_of_text("Zürich ä 日本");
  fs::create_directory(folder);
  std::string error;
  ASSERT_TRUE(write_whole_file(folder / path_of_text("Straße 東京.txt"), "text", &error)) << error;
  EXPECT_EQ(names_in(folder), std::set<std::string>{"Straße 東京.txt"});

  const fs::path missing = folder / path_of_text("fehlt ü") / "out.txt";
  EXPECT_FALSE(write_whole_file(missing, "text", &error));
  EXPECT_EQ(error.rfind("cannot write " + text_of_path(missing) + ": ", 0), 0u) << error;
  EXPECT_NE(error.find("Zürich ä 日本"), std::string::npos) << error;
}

// POSIX replaces a read-only file and keeps it read-only; Windows' tools
// refuse to write over one, and so does this, before any byte is written.
TEST(OutputFileTest, AReadOnlyFileKeepsItsKind) {
  const testing::TempDir dir;
  const fs::path path = dir.path() / "kept.txt";
  testing::write_file(path, "old");
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  OutputFile file(path);
#ifdef _WIN32
  EXPECT_FALSE(file.ok());
  EXPECT_EQ(file.error(), "cannot write " + text_of_path(path) + ": the file there is read-only");
  EXPECT_EQ(contents(path), "old");
#else
  ASSERT_TRUE(file.write(std::string_view("new")) && file.commit()) << file.error();
  EXPECT_EQ(contents(path), "new");
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::owner_write, fs::perms::none);
#endif
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"kept.txt"});
  fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
}

#ifdef _WIN32
// A hidden or system file stays one when it is replaced.
TEST(OutputFileTest, AReplacedFileKeepsItsAttributes) {
  const testing::TempDir dir;
  const fs::path path = dir.path() / "settings.txt";
  testing::write_file(path, "old");
  constexpr DWORD kMarked = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  ASSERT_NE(SetFileAttributesW(path.c_str(), kMarked), 0);
  if ((GetFileAttributesW(path.c_str()) & kMarked) != kMarked) {
    GTEST_SKIP() << "the file system keeps no hidden or system mark";
  }
  std::string error;
  ASSERT_TRUE(write_whole_file(path, "new", &error)) << error;
  EXPECT_EQ(contents(path), "new");
  EXPECT_EQ(GetFileAttributesW(path.c_str()) & kMarked, kMarked);
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"settings.txt"});
}
#endif

}  // namespace
}  // namespace velota
