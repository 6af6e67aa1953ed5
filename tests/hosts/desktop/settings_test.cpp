// The player's choices: the settings file's lines, its place, and the
// command line on top of it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "hosts/desktop/command_line.h"
#include "hosts/desktop/settings_file.h"
#include "tests/support/file_system.h"
#include "tests/support/game_data.h"

namespace velota {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// What a run was told, flattened for comparing.
struct Told {
  // These defaults have to equal those of DesktopOptions, because the cases below write Told{} for
  // a run in which nothing was taken.
  bool fullscreen = false, sharp = false, mute = false;
  int volume = 100;
  std::optional<WindowSize> window;
  std::optional<std::string> data;
  friend bool operator==(const Told&, const Told&) = default;
};

// The directory comes as its own argument since both Choices and CommandLine keep data_dir beside
// their options, not inside them; the two can then be compared in one form.
Told told(const DesktopOptions& o, const std::optional<std::filesystem::path>& data) {
  // The values are matched to the fields of Told by position. The first three are all bool, so a
  // swapped pair would still compile and mix up the switches.
  Told t{o.fullscreen, o.sharp, o.mute, o.volume, o.window, std::nullopt};
  if (data) t.data = data->string();
  return t;
}
Told told(const Choices& c) { return told(c.options, c.data_dir); }

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Told;
// without it a failed comparison would print raw bytes. Unset optionals are left out.
std::ostream& operator<<(std::ostream& out, const Told& t) {
  out << "fullscreen " << t.fullscreen << " sharp " << t.sharp << " mute " << t.mute << " volume "
      << t.volume;
  if (t.window) out << " window " << t.window->w << "x" << t.window->h;
  if (t.data) out << " data " << *t.data;
  return out;
}

// Lets a case name just the field that differs from the defaults, so adding a field to Told leaves
// the cases as they are.
Told with(auto change) {
  Told t;
  change(t);
  return t;
}

TEST(DesktopSettings, EachLineIsTakenOrSkippedWithOneWarning) {
  struct Case {
    const char* line;
    Told result;
    // Part of the expected warning, not the whole of it: the file name, line number and ending are
    // checked apart in the loop.
    const char* warning;  // nullptr: none
  };
  // A value equal to the default, such as "sharp = no" or "volume = 100", can only show that the
  // line draws no warning. "data = pictures = old" shows that the split is at the first '=', the
  // rest being value.
  const std::vector<Case> cases = {
      {"sharp = yes", with([](Told& t) { t.sharp = true; }), nullptr},
      {"sharp=yes", with([](Told& t) { t.sharp = true; }), nullptr},
      {"  fullscreen   =\tTrue  ", with([](Told& t) { t.fullscreen = true; }), nullptr},
      {"mute = on\r", with([](Told& t) { t.mute = true; }), nullptr},
      {"mute = 1", with([](Told& t) { t.mute = true; }), nullptr},
      {"sharp = no", Told{}, nullptr},
      {"sharp = off", Told{}, nullptr},
      {"volume = 0", with([](Told& t) { t.volume = 0; }), nullptr},
      {"volume = 50", with([](Told& t) { t.volume = 50; }), nullptr},
      {"volume = 100", Told{}, nullptr},
      {"scale = 1", with([](Told& t) {
         // A scale is stored as a window size, a multiple of 640x480, and so shares its field with
         // "window".
         t.window = WindowSize{640, 480};
       }),
       nullptr},
      {"scale = 3", with([](Told& t) {
         // 3 x 640 = 1920 and 3 x 480 = 1440.
         t.window = WindowSize{1920, 1440};
       }),
       nullptr},
      {"window = 800x600", with([](Told& t) {
         t.window = WindowSize{800, 600};
       }),
       nullptr},
      {"window = 1024X768", with([](Told& t) {
         // The capital X between the numbers is taken like the small one.
         t.window = WindowSize{1024, 768};
       }),
       nullptr},
      {"data = /srv/velota", with([](Told& t) { t.data = "/srv/velota"; }), nullptr},
      {"data = ~/games/velota", with([](Told& t) { t.data = "/home/player/games/velota"; }),
       nullptr},
      {"data = pictures = old", with([](Told& t) { t.data = "pictures = old"; }), nullptr},
      {"", Told{}, nullptr},
      {"   \t", Told{}, nullptr},
      {"# sharp = yes", Told{}, nullptr},
      {"  # a comment after blanks", Told{}, nullptr},
      // Bad lines: one warning each, nothing taken.
      {"sharp", Told{}, "not a 'name = value' line"},
      {"sharp = maybe", Told{}, "sharp wants yes or no, not 'maybe'"},
      {"sharp =", Told{}, "sharp wants yes or no, not ''"},
      {"Sharp = yes", Told{}, "unknown setting 'Sharp'"},
      {"colour = green", Told{}, "unknown setting 'colour'"},
      {"= yes", Told{}, "no name before '='"},
      {"volume = 101", Told{}, "volume wants a whole number from 0 to 100, not '101'"},
      {"volume = -1", Told{}, "volume wants a whole number from 0 to 100"},
      {"volume = 50%", Told{}, "volume wants a whole number from 0 to 100, not '50%'"},
      {"volume = 99999999999", Told{}, "volume wants a whole number"},
      {"volume = 5 0", Told{}, "volume wants a whole number"},
      {"scale = 0", Told{}, "scale wants a whole number from 1 to 8, not '0'"},
      {"scale = 9", Told{}, "scale wants a whole number from 1 to 8"},
      {"scale = 2.5", Told{}, "scale wants a whole number"},
      {"window = 800", Told{}, "window wants WIDTHxHEIGHT"},
      {"window = 100x100", Told{}, "at least 320x240"},
      {"window = 800x", Told{}, "window wants WIDTHxHEIGHT"},
      {"window = 20000x600", Told{}, "window wants WIDTHxHEIGHT"},
      {"data =", Told{}, "data wants a directory"},
      {"sharp = y\xC3\xA9s", Told{}, "sharp wants yes or no"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Fresh for each case, so that a value taken from one line cannot pass for the result of the
    // next.
    Choices choices;
    const std::vector<std::string> warnings =
        apply_settings(c.line, "velota.conf", "/home/player", choices);
    // Checked for bad lines too: a skipped line must leave the defaults as they were.
    EXPECT_EQ(told(choices), c.result);
    if (c.warning == nullptr) {
      EXPECT_THAT(warnings, IsEmpty());
    } else {
      // An ASSERT, because warnings[0] below must exist. It leaves the whole test, so the cases
      // after a failing one are not run.
      ASSERT_THAT(warnings, SizeIs(1));
      EXPECT_THAT(warnings[0], HasSubstr("velota.conf:1: "));
      EXPECT_THAT(warnings[0], HasSubstr(c.warning));
      EXPECT_THAT(warnings[0], HasSubstr("; line skipped"));
    }
  }
}

// The example the README and the manual page give, pasted as it stands:
// every line taken, and the pictures still found where the game looks.
TEST(DesktopSettings, TheDocumentedExampleIsTakenWholeAndLeavesThePicturesAlone) {
  const auto text_of = [](const char* name) {
    // A file that cannot be opened reads as empty text. The example is then empty as well, and the
    // ASSERT on the volume line catches it.
    std::ifstream in(std::filesystem::path(VELOTA_SOURCE_DIR) / name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // The example's lines: from its first line to where the block ends.
  const auto example = [](const std::string& text, const std::string& first,
                          const std::string& end) {
    // The end is searched from here on, so an earlier code fence or .EE in the document does not
    // count. If no end follows, the count runs past the text and substr gives everything up to its
    // end.
    const auto from = text.find(first);
    if (from == std::string::npos) return std::string();
    return text.substr(from, text.find(end, from) - from);
  };
  const std::string readme =
      example(text_of("README.md"), "# ~/.config/velota/velota.conf\n", "```");
  const std::string manual = example(text_of("packaging/man/velota.6"), "fullscreen = no\n", ".EE");
  for (const std::string& pasted : {readme, manual}) {
    // Empty text would also give no warnings, so this makes sure that an example was found at all.
    // 60 differs from the default of 100, which lets the check below prove that the line was
    // taken.
    ASSERT_THAT(pasted, HasSubstr("volume = 60\n"));
    Choices choices;
    EXPECT_THAT(apply_settings(pasted, "velota.conf", "/home/player", choices), IsEmpty())
        << pasted;
    EXPECT_EQ(choices.options.volume, 60) << pasted;
    // An active "data" line in the example would send everyone who pastes it to a directory they
    // may not have.
    EXPECT_EQ(choices.data_dir, std::nullopt) << pasted;
  }
}

TEST(DesktopSettings, LinesCountFromOneAndALaterLineWins) {
  Choices choices;
  const std::vector<std::string> warnings = apply_settings(
      "# my settings\n\nscale = 2\nsharp = yes\r\nvolume = loud\nwindow = 800x600\nsharp = no\n"
      "volume = 30",
      "/cfg/velota.conf", nullptr, choices);
  EXPECT_THAT(warnings, ::testing::ElementsAre(
                            "velota: /cfg/velota.conf:5: volume wants a whole number from 0 to "
                            "100, not 'loud'; line skipped"));
  EXPECT_EQ(told(choices), with([](Told& t) {
              t.window = WindowSize{800, 600};
              t.volume = 30;
            }));
}

// The home as the system names it, a drive's on Windows; never a relative one.
TEST(DesktopSettings, ALeadingTildeIsTheHomeOfTheSystem) {
#ifdef _WIN32
  const std::string home = "C:\\Users\\Ana";
#else
  const std::string home = "/home/ana";
#endif
  Choices choices;
  EXPECT_THAT(apply_settings("data = ~/games", "velota.conf", home.c_str(), choices), IsEmpty());
  EXPECT_EQ(choices.data_dir, std::filesystem::path(home + "/games"));
  // "ana" is not an absolute path, so the tilde stays as written, without a warning. The same
  // Choices is used again, and the new value replaces the first.
  EXPECT_THAT(apply_settings("data = ~/games", "velota.conf", "ana", choices), IsEmpty());
  EXPECT_EQ(choices.data_dir, std::filesystem::path("~/games"));
}

TEST(DesktopSettings, TheFileLivesInTheConfigurationFolder) {
  using P = std::optional<std::filesystem::path>;
  // The first argument stands for XDG_CONFIG_HOME and the second for the home. An absolute
  // configuration folder wins; null, empty and relative ones fall back to .config in the home.
  EXPECT_EQ(settings_file_path("/x/cfg", "/home/a"), P("/x/cfg/velota/velota.conf"));
  EXPECT_EQ(settings_file_path(nullptr, "/home/a"), P("/home/a/.config/velota/velota.conf"));
  EXPECT_EQ(settings_file_path("", "/home/a"), P("/home/a/.config/velota/velota.conf"));
  EXPECT_EQ(settings_file_path("relative/cfg", "/home/a"), P("/home/a/.config/velota/velota.conf"))
      << "a relative XDG_CONFIG_HOME is to be ignored";
  // With neither folder there is no path to offer; an empty home counts as none.
  EXPECT_EQ(settings_file_path(nullptr, nullptr), std::nullopt);
  EXPECT_EQ(settings_file_path(nullptr, ""), std::nullopt);
}

TEST(DesktopSettings, AFileThatIsMissingUnreadableOrNoFileStillLetsTheGameStart) {
  testing::TempDir dir;
  const std::filesystem::path file = dir.path() / "velota.conf";
  Choices choices;
  EXPECT_THAT(apply_settings_file(file, nullptr, choices), IsEmpty()) << "missing: nothing to say";

  // The unnamed stream is closed at the end of the statement, so the text is on disk before the
  // next line reads it.
  std::ofstream(file) << "sharp = yes\nbad line\n";
  EXPECT_THAT(apply_settings_file(file, nullptr, choices),
              ::testing::ElementsAre(HasSubstr(file.string() + ":2: not a 'name = value' line")));
  // The good line before the bad one is kept: a warning skips one line, not the file.
  EXPECT_TRUE(choices.options.sharp);

  const std::filesystem::path folder = dir.path() / "folder.conf";
  std::filesystem::create_directory(folder);
  EXPECT_THAT(apply_settings_file(folder, nullptr, choices),
              ::testing::ElementsAre(HasSubstr("not a file; settings ignored")));

  // Taken as text this would be one long comment and draw no warning, so it is the size alone,
  // 102400 bytes, that gets it refused.
  std::ofstream(dir.path() / "huge.conf") << std::string(100 * 1024, '#');
  EXPECT_THAT(apply_settings_file(dir.path() / "huge.conf", nullptr, choices),
              ::testing::ElementsAre(HasSubstr("not a settings file; settings ignored")));

  // Where permissions do not bind the user running the test, as with root, the file would still be
  // readable and the case could not fail as it should.
  if (testing::permissions_keep_out()) {
    std::filesystem::permissions(file, std::filesystem::perms::none);
    EXPECT_THAT(apply_settings_file(file, nullptr, choices),
                ::testing::ElementsAre(HasSubstr("cannot be read; settings ignored")));
  }
}

// No byte of the player's reaches the terminal raw: a control code would
// act on it, and a 60 KB value would fill it.
bool printable(const std::string& text) {
  // Lets through 0x20 to 0x7E only. Line ends, DEL and the bytes of UTF-8 letters fail too, so a
  // warning has to be a single line of plain ASCII.
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
  }
  return true;
}

TEST(DesktopSettings, AByteOrderMarkIsNoPartOfTheFirstLineAndWhatIsEchoedIsQuotedAndShort) {
  // 60 x 1024 = 61440, the byte count the warnings below must name.
  const std::string long_value(60 * 1024, 'x');
  struct Case {
    std::string text;
    Told result;
    std::string warning;  // empty: none
  };
  // The mark is dropped at the very start of the text only; on a later line it belongs to the name
  // and is echoed as escapes. A quote and a backslash are escaped although printable, so the
  // echoed text cannot seem to end early or imitate an escape.
  const std::vector<Case> cases = {
      {"\xEF\xBB\xBFvolume = 50", with([](Told& t) { t.volume = 50; }), ""},
      {"\xEF\xBB\xBF# mine\r\nsharp = yes\r\n", with([](Told& t) { t.sharp = true; }), ""},
      {"sharp = yes\n\xEF\xBB\xBFmute = yes", with([](Told& t) { t.sharp = true; }),
       ":2: unknown setting '\\xEF\\xBB\\xBFmute'"},
      {"sharp = \x1B[31mred", Told{}, "not '\\x1B[31mred'; line skipped"},
      {"\x1B]0;owned\x07 = 1", Told{}, "unknown setting '\\x1B]0;owned\\x07'"},
      {"window = it's\\", Told{}, "not 'it\\x27s\\x5C'"},
      {"volume = " + long_value, Told{},
       "not '" + std::string(40, 'x') + "'... (61440 bytes); line skipped"},
      {long_value + " = 1", Told{},
       "unknown setting '" + std::string(40, 'x') + "'... (61440 bytes)"},
  };
  for (const Case& c : cases) {
    // Cut short because two of the cases are over 60 KB long.
    SCOPED_TRACE(c.text.substr(0, 60));
    Choices choices;
    const std::vector<std::string> warnings =
        apply_settings(c.text, "velota.conf", nullptr, choices);
    EXPECT_EQ(told(choices), c.result);
    if (c.warning.empty()) {
      EXPECT_THAT(warnings, IsEmpty());
      continue;
    }
    ASSERT_THAT(warnings, SizeIs(1));
    EXPECT_THAT(warnings[0], HasSubstr(c.warning));
    EXPECT_TRUE(printable(warnings[0])) << warnings[0];
    // At most 40 characters of the long values are echoed, so the line stays short whatever the
    // length of the input.
    EXPECT_LT(warnings[0].size(), 200u);
  }
  // An option's name on the command line is echoed under the same rules as a setting: escaped and
  // cut.
  const CommandLine line = parse_command_line({"--\x1B[2J" + long_value});
  EXPECT_THAT(line.problem, HasSubstr("unknown option '--\\x1B[2J"));
  EXPECT_LT(line.problem.size(), 200u);
}

// A settings file that is there but cannot be reached says so in one line
// naming it; only a file that is not there at all says nothing. Windows
// answers a path through a file as one that is not there.
#ifdef _WIN32
constexpr bool kAPathThroughAFileIsSaid = false;
#else
constexpr bool kAPathThroughAFileIsSaid = true;
#endif

TEST(DesktopSettings, AFolderThatCannotBeSearchedOrALoopOfLinksIsSaidInOneLine) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    // The folder "velota" holds the file; false where the case cannot stand.
    std::function<bool(const fs::path& folder)> make;
    // The system's own wording of the error, compared in full between the brackets.
    const char* reason;
    bool needs_a_user = false;  // root searches every folder
  };
  const std::vector<Case> cases = {
      {"the file a link to itself",
       [](const fs::path& folder) {
         fs::create_directory(folder);
         // The target is relative and is resolved in the folder of the link, so the link leads
         // back to itself.
         return testing::make_symlink("velota.conf", folder / "velota.conf");
       },
       "Too many levels of symbolic links"},
      {"the folder a link to itself",
       [](const fs::path& folder) { return testing::make_symlink("velota", folder); },
       "Too many levels of symbolic links"},
      {"the folder a file",
       [](const fs::path& folder) {
         // A plain file takes the folder's name, so the path to velota.conf leads through
         // something that is no folder.
         testing::write_file(folder, "x");
         return kAPathThroughAFileIsSaid;
       },
       "Not a directory"},
      {"the folder unsearchable",
       [](const fs::path& folder) {
         fs::create_directory(folder);
         testing::write_file(folder / "velota.conf", "sharp = yes\n");
         // Reading without searching: the names can be listed, but no file inside can be reached.
         // It comes after the file is written, which would fail otherwise.
         fs::permissions(folder, fs::perms::owner_read);
         return true;
       },
       "Permission denied", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_a_user && !testing::permissions_keep_out()) continue;
    // A directory for each case, since all of them put something named "velota" in it.
    testing::TempDir dir;
    const fs::path folder = dir.path() / "velota";
    if (!c.make(folder)) continue;
    Choices choices;
    const fs::path file = folder / "velota.conf";
    EXPECT_THAT(apply_settings_file(file, nullptr, choices),
                ::testing::ElementsAre("velota: " + file.string() + ": cannot be read (" +
                                       c.reason + "); settings ignored"));
    // The rights are given back so that the folder can be emptied and removed. The check above is
    // an EXPECT, which goes on to this line even when it fails.
    if (c.needs_a_user) fs::permissions(folder, fs::perms::owner_all);
  }
}

TEST(DesktopCommandLine, OptionsWinOverTheSettingsFile) {
  DesktopOptions file;
  file.sharp = true;
  file.volume = 20;
  file.window = WindowSize{800, 600};
  struct Case {
    std::vector<std::string_view> arguments;
    Told result;
  };
  // The same values as in `file`, flattened by hand in the field order of Told.
  const Told from_file{false, true, false, 20, WindowSize{800, 600}, std::nullopt};
  // Like with(), but starting from the settings file's values, so a case also shows that what the
  // options do not name is kept.
  const auto but = [&](auto change) {
    Told t = from_file;
    change(t);
    return t;
  };
  // Options are taken from left to right and the later wins. --scale and --window set the same
  // field, so their order decides: "--window=1000x700 --scale=1" ends at 640x480.
  const std::vector<Case> cases = {
      {{}, from_file},
      {{"--volume", "50"}, but([](Told& t) { t.volume = 50; })},
      {{"--volume=0"}, but([](Told& t) { t.volume = 0; })},
      {{"--no-sharp"}, but([](Told& t) { t.sharp = false; })},
      {{"--no-sharp", "--sharp"}, from_file},
      {{"--scale", "2"}, but([](Told& t) {
         t.window = WindowSize{1280, 960};
       })},
      {{"--scale", "1", "--window", "1000x700"}, but([](Told& t) {
         t.window = WindowSize{1000, 700};
       })},
      {{"--window=1000x700", "--scale=1"}, but([](Told& t) {
         t.window = WindowSize{640, 480};
       })},
      {{"--mute", "--fullscreen"}, but([](Told& t) { t.mute = t.fullscreen = true; })},
      {{"--data", "d", "--no-mute"}, but([](Told& t) { t.data = "d"; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    // The file's options are the starting point that the arguments then change.
    const CommandLine line = parse_command_line(c.arguments, file);
    EXPECT_EQ(line.action, CommandLine::Action::play) << line.problem;
    EXPECT_EQ(told(line.options, line.data_dir), c.result);
  }
}

TEST(DesktopCommandLine, ABadValueIsRefusedAndSaysWhy) {
  struct Case {
    std::vector<std::string_view> arguments;
    const char* problem;
  };
  // "--volume" has no value while "--volume=" has an empty one, hence the different messages. A
  // switch takes no value, and the "no-" form does not exist for an option that wants one; both
  // count as unknown.
  const std::vector<Case> cases = {
      {{"--volume"}, "option '--volume' needs a value"},
      {{"--volume", "200"}, "option '--volume': volume wants a whole number from 0 to 100"},
      {{"--volume="}, "volume wants a whole number"},
      {{"--scale", "x"}, "scale wants a whole number from 1 to 8, not 'x'"},
      {{"--window", "big"}, "window wants WIDTHxHEIGHT"},
      {{"--sharp=yes"}, "unknown option '--sharp=yes'"},
      {{"--no-volume"}, "unknown option '--no-volume'"},
      {{"--no-sharp=yes"}, "unknown option '--no-sharp=yes'"},
      {{"--colour"}, "unknown option '--colour'"},
      {{"-v"}, "unknown option '-v'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const CommandLine line = parse_command_line(c.arguments);
    EXPECT_EQ(line.action, CommandLine::Action::refuse);
    EXPECT_THAT(line.problem, HasSubstr(c.problem));
    // Every refusal must also point to the help, whatever the reason.
    EXPECT_THAT(line.problem, HasSubstr("Try 'velota --help'"));
  }
}

}  // namespace
}  // namespace velota
