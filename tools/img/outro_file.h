// The closing picture's two files: "outro.bas", a memory image (0xFD, the
// segment and offset it was saved from, the body length, then one byte a
// pixel of the 320x200 frame) and "pal", 768 values 0..63 (red, green, blue
// of each of the 256 colours) in the data-file text format.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/display.h"

namespace velota::img {

inline constexpr int kOutroWidth = 320;
inline constexpr int kOutroHeight = 200;
inline constexpr int kOutroPixels = kOutroWidth * kOutroHeight;

// The memory image of a full frame, saved from 0xA000:0000.
std::vector<std::uint8_t> memory_image_bytes(std::span<const std::uint8_t> frame);
std::string colour_file_text(const ColourTable& colours);

// The frame as the game shows it: the body copied from the top-left,
// pixels it does not reach left at colour 0. Throws ToolError ("Bad file
// mode") for a file shorter than its header or than the length it gives.
std::vector<std::uint8_t> frame_of_memory_image(std::span<const std::uint8_t> bytes);
// The 256 colours as the adapter keeps them (low six bits of each value's
// low byte); throws ToolError with the reader's failure text.
ColourTable colours_of_colour_file(std::span<const std::uint8_t> bytes);

std::vector<std::uint8_t> frame_rgb(std::span<const std::uint8_t> frame,
                                    const ColourTable& colours);

}  // namespace velota::img
