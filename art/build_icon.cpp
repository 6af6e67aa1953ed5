// velota-icon-build DIR: paints the icon at every size and writes it as
// DIR/<size>x<size>/apps/velota.png, the layout of an icon theme.
// velota-icon-build --web DIR: the web page's icons instead: favicon.png
// (32), icon-192.png, icon-512.png, and icon-maskable-512.png, the icon
// small on a full square of the tile's colour, as launchers that cut their
// own shape out of it want.
// velota-icon-build --source FILE: the window's icon as a C++ source that
// defines art::built_icon() (art/built_icon.h).
// velota-icon-build --ico FILE: the icon as a Windows icon file (16, 32, 48
// and 256 pixels, each a PNG inside), for the program's resources.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "art/built_icon.h"
#include "art/icon.h"
#include "lib/files/open_file.h"
#include "lib/files/output_file.h"
#include "lib/png/png_io.h"

namespace {

bool write(const std::filesystem::path& file, int size, const std::vector<std::uint8_t>& rgba) {
  std::string error;
  if (velota::write_png_rgba(file, size, size, rgba, &error)) return true;
  std::cerr << "velota-icon-build: " << error << '\n';
  return false;
}

// The icon at `inner` pixels in the middle of `size`, over an opaque ground.
std::vector<std::uint8_t> on_ground(int size, int inner) {
  constexpr std::uint8_t kGround[] = {18, 28, 78};
  const std::vector<std::uint8_t> icon = velota::art::paint_icon(inner);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(size) * size * 4);
  const int offset = (size - inner) / 2;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      std::uint8_t* px = &out[(static_cast<std::size_t>(y) * size + x) * 4];
      const int ix = x - offset, iy = y - offset;
      const bool inside = ix >= 0 && iy >= 0 && ix < inner && iy < inner;
      const std::uint8_t* from =
          inside ? &icon[(static_cast<std::size_t>(iy) * inner + ix) * 4] : nullptr;
      const int alpha = from ? from[3] : 0;
      for (int c = 0; c < 3; ++c) {
        px[c] = static_cast<std::uint8_t>(
            ((from ? from[c] : 0) * alpha + kGround[c] * (255 - alpha)) / 255);
      }
      px[3] = 255;
    }
  }
  return out;
}

int web_icons(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  using velota::art::paint_icon;
  const bool ok = write(folder / "favicon.png", 32, paint_icon(32)) &&
                  write(folder / "icon-192.png", 192, paint_icon(192)) &&
                  write(folder / "icon-512.png", 512, paint_icon(512)) &&
                  write(folder / "icon-maskable-512.png", 512, on_ground(512, 352));
  return ok ? 0 : 1;
}

// An icon file: its header, one entry a size, then the sizes' PNGs.
int windows_icon(const std::filesystem::path& file) {
  constexpr int kSizes[] = {16, 32, 48, 256};
  constexpr std::size_t kCount = std::size(kSizes);
  std::vector<std::vector<std::uint8_t>> pngs;
  for (const int size : kSizes) {
    std::string error;
    pngs.push_back(velota::encode_png_rgba(size, size, velota::art::paint_icon(size), &error));
    if (pngs.back().empty()) {
      std::cerr << "velota-icon-build: " << error << '\n';
      return 1;
    }
  }
  std::vector<std::uint8_t> out;
  const auto le = [&out](std::uint32_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) out.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
  };
  le(0, 2);
  le(1, 2);  // an icon, not a cursor
  le(kCount, 2);
  std::uint32_t offset = 6 + 16 * kCount;
  for (std::size_t k = 0; k < kCount; ++k) {
    const int size = kSizes[k];
    le(size == 256 ? 0 : size, 1);  // 0 stands for 256
    le(size == 256 ? 0 : size, 1);
    le(0, 2);   // no palette, reserved
    le(1, 2);   // planes
    le(32, 2);  // bits a pixel
    le(static_cast<std::uint32_t>(pngs[k].size()), 4);
    le(offset, 4);
    offset += static_cast<std::uint32_t>(pngs[k].size());
  }
  for (const auto& png : pngs) out.insert(out.end(), png.begin(), png.end());
  std::string error;
  if (velota::write_whole_file(file, out, &error)) return 0;
  std::cerr << "velota-icon-build: " << error << '\n';
  return 1;
}

int icon_source(const std::filesystem::path& file) {
  const std::vector<std::uint8_t> pixels = velota::art::paint_icon(velota::art::kBuiltIconSize);
  std::string text =
      "// Written by velota-icon-build --source: the window's icon, painted at build time.\n"
      "#include \"art/built_icon.h\"\n\n"
      "namespace velota::art {\n\n"
      "namespace {\n\n"
      "constexpr std::uint8_t kPixels[] = {";
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    text += i % 16 == 0 ? "\n    " : " ";
    text += std::to_string(pixels[i]);
    text += ',';
  }
  text +=
      "\n};\n"
      "static_assert(sizeof kPixels == kBuiltIconSize * kBuiltIconSize * 4);\n\n"
      "}  // namespace\n\n"
      "std::span<const std::uint8_t> built_icon() { return kPixels; }\n\n"
      "}  // namespace velota::art\n";
  // Written under a temporary name and renamed, so that a build stopped
  // half way never leaves half a source behind.
  std::filesystem::path temporary = file;
  temporary += ".part";
  std::FILE* out = velota::open_file(temporary, "wb");
  const bool written =
      out != nullptr && std::fwrite(text.data(), 1, text.size(), out) == text.size();
  const bool closed = out != nullptr && std::fclose(out) == 0;
  std::error_code ec;
  if (written && closed) std::filesystem::rename(temporary, file, ec);
  if (!written || !closed || ec) {
    std::cerr << "velota-icon-build: cannot write " << file.string() << '\n';
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--web") return web_icons(argv[2]);
  if (argc == 3 && std::string_view(argv[1]) == "--source") return icon_source(argv[2]);
  if (argc == 3 && std::string_view(argv[1]) == "--ico") return windows_icon(argv[2]);
  if (argc != 2) {
    std::cerr << "usage: velota-icon-build DIR | --web DIR | --source FILE | --ico FILE\n";
    return 2;
  }
  for (const int size : velota::art::kIconSizes) {
    const std::string edge = std::to_string(size);
    const std::filesystem::path folder =
        std::filesystem::path(argv[1]) / (edge + "x" + edge) / "apps";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!write(folder / "velota.png", size, velota::art::paint_icon(size))) return 1;
  }
  return 0;
}
