// Build-time generator: turns two gzip-compressed PSF console fonts (8x14 and
// 8x8) into a C++ source holding 256 glyphs each, in code-page-437 order.
// Each byte value is mapped to its Unicode character and looked up in the
// font's Unicode table; a character the font lacks gets a blank glyph.
//
//   make_font_table <8x14 font.psf.gz> <8x8 font.psf.gz> <output.cpp>

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The Unicode character each code-page-437 byte shows (0 shows nothing).
constexpr std::array<char32_t, 256> kCodePage437 = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

std::vector<std::uint8_t> read_gzip(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) throw std::runtime_error("cannot open " + path);
  std::vector<std::uint8_t> bytes;
  std::array<std::uint8_t, 4096> chunk{};
  for (;;) {
    const int got = gzread(file, chunk.data(), static_cast<unsigned>(chunk.size()));
    if (got < 0) {
      gzclose(file);
      throw std::runtime_error("cannot decompress " + path);
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
  }
  gzclose(file);
  return bytes;
}

struct PsfFont {
  int glyph_count = 0;
  int height = 0;
  int width = 0;
  int bytes_per_glyph = 0;
  std::size_t glyphs_at = 0;  // byte offset of glyph 0
  std::vector<std::uint8_t> data;
  std::map<char32_t, int> glyph_of;  // from the Unicode table; first glyph wins
  bool has_table = false;

  const std::uint8_t* glyph(int index) const {
    return data.data() + glyphs_at + static_cast<std::size_t>(index) * bytes_per_glyph;
  }
};

std::uint32_t le32(const std::vector<std::uint8_t>& d, std::size_t at) {
  return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<std::uint32_t>(d[at + 3]) << 24;
}

void note(PsfFont& font, char32_t code, int glyph) { font.glyph_of.emplace(code, glyph); }

// PSF1 table: per glyph, 16-bit characters, 0xFFFE starts the glyph's
// multi-character sequences (skipped), 0xFFFF ends the glyph's entry.
void read_psf1_table(PsfFont& font, std::size_t at) {
  const auto& d = font.data;
  for (int glyph = 0; glyph < font.glyph_count && at + 1 < d.size(); ++glyph) {
    bool in_sequences = false;
    while (at + 1 < d.size()) {
      const char32_t value = d[at] | d[at + 1] << 8;
      at += 2;
      if (value == 0xFFFF) break;
      if (value == 0xFFFE) in_sequences = true;
      if (!in_sequences) note(font, value, glyph);
    }
  }
}

// PSF2 table: per glyph, UTF-8 characters, 0xFE starts the sequences, 0xFF ends.
void read_psf2_table(PsfFont& font, std::size_t at) {
  const auto& d = font.data;
  for (int glyph = 0; glyph < font.glyph_count && at < d.size(); ++glyph) {
    bool in_sequences = false;
    while (at < d.size()) {
      const std::uint8_t lead = d[at];
      if (lead == 0xFF) {
        ++at;
        break;
      }
      if (lead == 0xFE) {
        in_sequences = true;
        ++at;
        continue;
      }
      const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
      char32_t value = extra == 0 ? lead : lead & (0x3F >> extra);
      ++at;
      for (int i = 0; i < extra && at < d.size(); ++i, ++at) value = value << 6 | (d[at] & 0x3F);
      if (!in_sequences) note(font, value, glyph);
    }
  }
}

PsfFont read_psf(const std::string& path) {
  PsfFont font;
  font.data = read_gzip(path);
  const auto& d = font.data;
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
    const std::uint8_t mode = d[2];
    font.glyph_count = (mode & 0x01) ? 512 : 256;
    font.has_table = (mode & 0x06) != 0;
    font.height = d[3];
    font.width = 8;
    font.bytes_per_glyph = font.height;
    font.glyphs_at = 4;
  } else if (d.size() >= 32 && le32(d, 0) == 0x864AB572u) {
    font.glyphs_at = le32(d, 8);
    font.has_table = (le32(d, 12) & 1) != 0;
    font.glyph_count = static_cast<int>(le32(d, 16));
    font.bytes_per_glyph = static_cast<int>(le32(d, 20));
    font.height = static_cast<int>(le32(d, 24));
    font.width = static_cast<int>(le32(d, 28));
  } else {
    throw std::runtime_error(path + " is not a PSF font");
  }
  const std::size_t table_at =
      font.glyphs_at + static_cast<std::size_t>(font.glyph_count) * font.bytes_per_glyph;
  if (table_at > d.size()) throw std::runtime_error(path + " is cut short");
  if (font.width != 8) throw std::runtime_error(path + " is not 8 pixels wide");
  if (font.has_table) {
    if (d[0] == 0x36) {
      read_psf1_table(font, table_at);
    } else {
      read_psf2_table(font, table_at);
    }
  }
  return font;
}

// The glyph index for a code-page-437 byte; a font without a Unicode table is
// taken to be in code-page order already.
std::optional<int> glyph_for(const PsfFont& font, int byte) {
  const char32_t code = kCodePage437[byte];
  if (code == 0) return std::nullopt;
  if (!font.has_table) {
    if (byte < font.glyph_count) return byte;
    return std::nullopt;
  }
  const auto found = font.glyph_of.find(code);
  if (found == font.glyph_of.end()) return std::nullopt;
  return found->second;
}

void write_table(std::ofstream& out, const std::string& name, const PsfFont& font,
                 int expected_height, const std::string& source) {
  if (font.height != expected_height) {
    throw std::runtime_error(source + " has " + std::to_string(font.height) +
                             " rows per glyph, not " + std::to_string(expected_height));
  }
  out << "const std::array<std::uint8_t, kGlyphCount * " << expected_height << "> " << name
      << " = {\n";
  for (int byte = 0; byte < 256; ++byte) {
    const std::optional<int> glyph = glyph_for(font, byte);
    out << "    ";
    for (int row = 0; row < expected_height; ++row) {
      const unsigned bits = glyph ? font.glyph(*glyph)[row] : 0;
      char cell[8];
      std::snprintf(cell, sizeof cell, "0x%02X,", bits);
      out << cell << (row + 1 < expected_height ? " " : "");
    }
    char comment[16];
    std::snprintf(comment, sizeof comment, "  // %02X", byte);
    out << comment << "\n";
  }
  out << "};\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <8x14 font.psf.gz> <8x8 font.psf.gz> <output.cpp>\n", argv[0]);
    return 2;
  }
  try {
    const PsfFont tall = read_psf(argv[1]);
    const PsfFont small = read_psf(argv[2]);
    const std::string output = argv[3];
    const std::string partial = output + ".part";
    {
      std::ofstream out(partial, std::ios::binary | std::ios::trunc);
      if (!out) throw std::runtime_error("cannot write " + partial);
      out << "// Generated at build time from the console fonts; do not edit.\n"
          << "#include \"platform/font.h\"\n\n"
          << "namespace velota {\n\n";
      write_table(out, "font_8x14", tall, 14, argv[1]);
      out << "\n";
      write_table(out, "font_8x8", small, 8, argv[2]);
      out << "\n}  // namespace velota\n";
      if (!out) throw std::runtime_error("cannot write " + partial);
    }
    // Over the table of an earlier build, on every system.
    std::error_code renamed;
    std::filesystem::rename(partial, output, renamed);
    if (renamed) {
      throw std::runtime_error("cannot rename " + partial + " to " + output);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_font_table: %s\n", error.what());
    return 1;
  }
  return 0;
}
