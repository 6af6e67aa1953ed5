/*
 * Runs the velota-img command line: it converts pictures between PNG and the game's data files,
 * and lists the values of a data file. run_img takes the command word, has the rest split into
 * names and options, and calls the function for that command. Those functions read and check their
 * inputs before they write any output. They report most trouble by throwing, and run_img alone
 * turns the exceptions into a message and an exit status: 2 for a usage error, 1 for other
 * failures.
 */
#include "tools/img/img_commands.h"

#include <charconv>
#include <filesystem>
#include <new>
#include <optional>
#include <vector>

#include "lib/files/path_text.h"
#include "lib/png/png_io.h"
#include "platform/failure.h"
#include "tools/img/data_file.h"
#include "tools/img/outro_file.h"
#include "tools/img/picture_codec.h"
#include "tools/img/scene_palette.h"
#include "tools/img/tool_error.h"

#ifndef VELOTA_VERSION
// Stands in when the build defines no version, so that --version still has something to print.
#define VELOTA_VERSION "unknown"
#endif

namespace velota::img {

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: velota-img encode IN.png OUT [--scene N] [--after M] [--sprite MASK] [--words W]\n"
    "       velota-img decode IN COUNT OUT.png [--scene N] [--after M]\n"
    "       velota-img words IN COUNT\n"
    "       velota-img outro OUTRO PAL OUT.png\n"
    "       velota-img --help | --version\n"
    "  encode      a PNG picture (at most 640x350) to a data file\n"
    "  decode      the first COUNT values of a data file to a PNG\n"
    "  words       the first COUNT values of a data file, one a line\n"
    "  outro       the closing picture and its colour file to a PNG\n"
    "  --scene N   the palette of scene N (1..4, default 1)\n"
    "  --after M   ... in a game restarted after losing in scene M (2..4)\n"
    "  --sprite    also write the mask of the PNG's transparency to MASK\n"
    "  --words W   the buffer's size in words, and the number of values the\n"
    "              game reads: the file is padded with zeros to it (default:\n"
    "              the game's buffer of that file name; else 32002, no padding)\n"
    "  --help      show this text\n"
    "  --version   show the version\n"
    "An output that is a regular file is replaced only once it is wholly written;\n"
    "a device or a pipe is written in place.\n"
    "Exit status: 0 done; 1 an input that cannot be read or an output that cannot\n"
    "be written; 2 a usage error.\n";

// Serves twice: as the highest value --words takes, and as the size assumed for an output name the
// game does not load.
constexpr int kLargestBuffer = 32002;

// These numbers are promised in the last lines of kUsage; change both together.
constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// A command line already split into words and options.
struct Arguments {
  // The names in the order given, without the command word. Their number is checked later, by the
  // command itself.
  std::vector<std::string> positional;
  int scene = 1;
  // 0 stands for no restart; the option itself accepts nothing below 2.
  int after = 0;
  std::optional<std::string> sprite_mask;
  // Kept optional because an absent value has two meanings: the size falls back to the name's
  // buffer or kLargestBuffer, and the padding falls back to the name's buffer or none.
  std::optional<int> words;
};

// Both limits are inclusive. The whole text must be the number: from_chars skips no blanks and
// takes no plus sign, so " 5", "+5" and the empty text fail, "12x" fails because ptr stops before
// the end, and a number too big for int fails through ec.
int parse_count(const std::string& text, const char* what, int low, int high) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || value < low || value > high) {
    throw UsageError(std::string(what) + " must be a whole number from " + std::to_string(low) +
                     " to " + std::to_string(high) + ", not \"" + text + "\"");
  }
  return value;
}

// Options and names may be mixed in any order, and a repeated option keeps its last value.
Arguments parse(std::span<const std::string> args) {
  Arguments parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves i past the value, so the loop does not see it again as a name. The next word is taken
    // whatever it looks like, even if it starts with a dash.
    const auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
      return args[++i];
    };
    if (a == "--scene") {
      parsed.scene = parse_count(value(), "--scene", 1, kSceneCount);
    } else if (a == "--after") {
      parsed.after = parse_count(value(), "--after", 2, kSceneCount);
    } else if (a == "--sprite") {
      parsed.sprite_mask = value();
    } else if (a == "--words") {
      parsed.words = parse_count(value(), "--words", 3, kLargestBuffer);
    } else if (a.size() > 1 && a[0] == '-') {
      // The size test above lets a lone "-" through as an ordinary name.
      throw UsageError("unknown option " + a);
    } else {
      parsed.positional.push_back(a);
    }
  }
  return parsed;
}

// Commands index a.positional without a check of their own, so each must call this first.
void expect_positional(const Arguments& a, std::size_t count, const char* command) {
  if (a.positional.size() != count) {
    throw UsageError(std::string(command) + " takes " + std::to_string(count) +
                     " names; see velota-img --help");
  }
}

// What `read` finds wrong with the contents of a file, said with its name.
template <typename Read>
auto about(const fs::path& path, const Read& read) {
  try {
    return read();
  } catch (const UsageError&) {
    // Passes on unchanged, without the file's name, so that it still ends in the usage status.
    throw;
  } catch (const ToolError& e) {
    throw ToolError(path.string() + ": " + e.what());
  } catch (const std::bad_alloc&) {
    throw ToolError(path.string() + ": out of memory");
  }
}

// A file of values, whole, as the game holds it.
std::vector<std::uint8_t> read_or_fail(const fs::path& path,
                                       std::size_t most_bytes = kMostDataFileBytes,
                                       Reading reading = Reading::whole) {
  std::string error;
  auto bytes = read_file_bytes(path, most_bytes, reading, &error);
  // The message already names the path, so callers keep this call outside about(), which would
  // name it a second time.
  if (!bytes) throw ToolError(error);
  return *bytes;
}

void write_or_fail(const fs::path& path, const std::string& text) {
  std::string error;
  if (!write_file_text(path, text, &error)) throw ToolError(error);
}

// `check_size` sees the size the file declares before its pixels are read.
RgbaImage read_png_or_fail(const fs::path& path, const PngSizeCheck& check_size) {
  std::string error;
  auto image = read_png_rgba(path, &error, check_size);
  if (!image)
    throw ToolError(path.string() + " is not a readable PNG" + (error.empty() ? "" : ": " + error));
  return *image;
}

void write_png_or_fail(const fs::path& path, int width, int height,
                       const std::vector<std::uint8_t>& rgb) {
  std::string error;
  if (!write_png_rgb(path, width, height, rgb, &error)) throw ToolError(error);
}

int buffer_words_for(const Arguments& a, const fs::path& out) {
  // --words wins over the file name. For an output called "spri" the answer is 2601, with --words
  // 3000 it is 3000, and for an unknown name it is 32002.
  if (a.words) return *a.words;
  return game_buffer_words(out).value_or(kLargestBuffer);
}

std::string buffer_name(const fs::path& out) {
  return "the buffer of \"" + out.filename().string() + "\"";
}

// The game reads its fixed count of values from a file whatever the
// picture's size, so a file for it holds at least that many.
std::string file_text(ImageBuffer words, const Arguments& a, const fs::path& out) {
  // Not buffer_words_for: an unknown name without --words must stay empty here, so that its file
  // keeps the picture's own length and is not padded to 32002.
  const std::optional<int> count = a.words ? a.words : game_buffer_words(out);
  // Only ever lengthens. A picture of 1000 words written to "spri" gets 1601 zeros behind it.
  if (count && int(words.size()) < *count) words.resize(std::size_t(*count), 0);
  return data_file_text(words);
}

int encode(const Arguments& a) {
  expect_positional(a, 2, "encode");
  const fs::path out = path_of_text(a.positional[1]);
  const fs::path in = path_of_text(a.positional[0]);
  // The size is checked against both outputs before the pixels are read, because the mask's name
  // may stand for a smaller buffer: a picture that fits "spri" with 2601 words can be too big for
  // "molm2" with 601.
  const RgbaImage image = read_png_or_fail(in, [&](int width, int height) {
    about(in, [&] {
      check_fits(width, height, buffer_words_for(a, out), buffer_name(out));
      if (a.sprite_mask) {
        const fs::path mask_path = path_of_text(*a.sprite_mask);
        check_fits(width, height, buffer_words_for(a, mask_path), buffer_name(mask_path));
      }
    });
  });
  // Colours are matched against the palette of the chosen scene, so decoding with other --scene or
  // --after values can show other colours.
  const PaletteRgb palette = palette_rgb(scene_palette(a.scene, a.after));
  if (a.sprite_mask) {
    const fs::path mask_path = path_of_text(*a.sprite_mask);
    // One conversion yields both pictures from the same image and palette. Each file is then
    // padded for its own name, unless --words sets one size for both.
    const SpriteAndMask sprite = to_sprite(image, palette);
    write_or_fail(out, file_text(sprite.sprite, a, out));
    write_or_fail(mask_path, file_text(sprite.mask, a, mask_path));
  } else {
    const AttributePicture picture = to_attributes(image, palette);
    write_or_fail(
        out, file_text(encode_image(picture.width, picture.height, picture.attributes), a, out));
  }
  return 0;
}

std::vector<std::int16_t> read_count(const fs::path& path, const std::string& count_text) {
  // Checked before the file is opened, so a bad count is a usage error even when the file is
  // missing. The top is 1048576.
  const int count = parse_count(count_text, "COUNT", 1, 1 << 20);
  // The bytes are a temporary that lives only until this statement ends; the values outlast it
  // because ValuesRead holds them in its own vector.
  const ValuesRead read = read_values(read_or_fail(path), count);
  // All or nothing, unlike the words command: a picture is not decoded from part of its values.
  if (read.failure != 0)
    throw ToolError(path.string() + ": " + std::string(failure_text(read.failure)));
  return read.values;
}

int decode(const Arguments& a) {
  expect_positional(a, 3, "decode");
  const fs::path in = path_of_text(a.positional[0]);
  const std::vector<std::int16_t> words = read_count(in, a.positional[1]);
  // Wrapped so that a complaint about the contents carries the input's name.
  const AttributePicture picture = about(in, [&] { return decode_buffer(words); });
  const PaletteRgb palette = palette_rgb(scene_palette(a.scene, a.after));
  write_png_or_fail(path_of_text(a.positional[2]), picture.width, picture.height,
                    to_rgb(picture, palette));
  return 0;
}

int words(const Arguments& a, std::ostream& out, std::ostream& err) {
  expect_positional(a, 2, "words");
  const int count = parse_count(a.positional[1], "COUNT", 1, 1 << 20);
  const ValuesRead read = read_values(read_or_fail(path_of_text(a.positional[0])), count);
  // What was read is printed even if a later value fails: with five asked for and the fourth bad,
  // three lines go out, then the message, and the status is 1.
  for (std::int16_t v : read.values) out << v << '\n';
  // Sends the values out ahead of the message, which matters when both streams end up in the same
  // place.
  out.flush();
  if (read.failure != 0) {
    err << "velota-img: " << a.positional[0] << ": " << failure_text(read.failure) << '\n';
    return kExitFailed;
  }
  return 0;
}

int outro(const Arguments& a) {
  expect_positional(a, 3, "outro");
  const fs::path picture = path_of_text(a.positional[0]);
  const fs::path colour_file = path_of_text(a.positional[1]);
  // Takes at most 7 + 65535 bytes and leaves the rest unread, so a longer file is not refused for
  // its size.
  const std::vector<std::uint8_t> image_bytes =
      read_or_fail(picture, kMostMemoryImageBytes, Reading::start);
  const std::vector<std::uint8_t> frame =
      about(picture, [&] { return frame_of_memory_image(image_bytes); });
  // Opened only after the picture has passed, so when both files are bad the message is about the
  // picture. This one is read whole, up to the limit for data files.
  const std::vector<std::uint8_t> colour_bytes = read_or_fail(colour_file);
  const ColourTable colours =
      about(colour_file, [&] { return colours_of_colour_file(colour_bytes); });
  write_png_or_fail(path_of_text(a.positional[2]), kOutroWidth, kOutroHeight,
                    frame_rgb(frame, colours));
  return 0;
}

}  // namespace

int run_img(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    // No arguments is a usage error, so the text goes to err; a request for help gets the same
    // text on out with status 0.
    err << kUsage;
    return kExitUsage;
  }
  // Recognised only as the first word. After a command, parse rejects --help as an unknown option.
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "--version") {
    if (args[0] == "--version") {
      out << "velota-img " << VELOTA_VERSION << '\n';
    } else {
      out << kUsage;
    }
    // The flush forces buffered text out, so a failed write shows here and does not end as
    // success.
    if (out.flush()) return kExitDone;
    err << "velota-img: cannot write standard output\n";
    return kExitFailed;
  }
  try {
    const std::string& command = args[0];
    // Dropping the first word is valid because args is not empty here. Options are parsed before
    // the command is looked up, so "foo --bar" complains about --bar and not about foo.
    const Arguments a = parse(args.subspan(1));
    // Each branch below replaces this value or throws.
    int status = kExitUsage;
    if (command == "encode") {
      status = encode(a);
    } else if (command == "decode") {
      status = decode(a);
    } else if (command == "words") {
      status = words(a, out, err);
    } else if (command == "outro") {
      status = outro(a);
    } else {
      throw UsageError("unknown command " + command + "; see velota-img --help");
    }
    // Values lost on the way out are no success.
    if (!out.flush()) throw ToolError("cannot write standard output");
    // Can still be kExitFailed: words reports a bad value itself and returns, where the other
    // commands throw.
    return status;
  } catch (const UsageError& e) {
    // This handler stands before the general one, so that a wrong command line ends in 2 and not
    // in 1.
    err << "velota-img: " << e.what() << '\n';
    return kExitUsage;
  } catch (const std::exception& e) {  // a ToolError, or one from the libraries
    err << "velota-img: " << e.what() << '\n';
    return kExitFailed;
  }
}

}  // namespace velota::img
