/*
 * Checks the packing of one-byte pixels, attributes 0 to 15, into 16-bit words and back. Width and
 * height take the first two words; each row then holds its four planes one after another, one bit
 * per pixel, padded to whole bytes. Encoding and decoding must undo each other, and the byte
 * functions see the same words low byte first, which puts the first picture byte at index 4.
 */
#include "platform/image_buffer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace velota {
namespace {

using ::testing::ElementsAre;

// Even indexes take the low half of word n / 2, odd ones the high half: byte 5 is the high byte of
// word 2.
std::uint8_t byte_at(const ImageBuffer& image, std::size_t n) {
  const auto word = static_cast<std::uint16_t>(image[n / 2]);
  return static_cast<std::uint8_t>(n % 2 == 0 ? word & 0xFF : word >> 8);
}

TEST(ImageBufferTest, ThreePixelExampleGivesTheDocumentedWords) {
  const std::vector<std::uint8_t> pixels = {1, 2, 12};
  // The leftmost pixel is the top bit. Attribute 1 sets 80 in plane 0, 2 sets 40 in plane 1, and
  // 12 sets 20 in planes 2 and 3. The bytes 80 40 20 20, paired low byte first, are 0x4080 = 16512
  // and 0x2020 = 8224.
  EXPECT_THAT(encode_image(3, 1, pixels), ElementsAre(3, 1, 16512, 8224));
}

TEST(ImageBufferTest, SizesFollowTheBytesPerPlaneRow) {
  struct Case {
    int width, height, row_bytes, words;
  };
  // Widths round up to whole bytes, so 633 and 640 both need 80. For 9x1, 2 bytes times 4 planes
  // make 4 words, plus the 2 size words: 6.
  for (const Case& c :
       {Case{1, 1, 1, 4}, Case{8, 1, 1, 4}, Case{9, 1, 2, 6}, Case{639, 121, 80, 19362},
        Case{640, 200, 80, 32002}, Case{633, 200, 80, 32002}}) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    EXPECT_EQ(plane_row_bytes(c.width), c.row_bytes);
    EXPECT_EQ(image_words(c.width, c.height), c.words);
    const std::vector<std::uint8_t> pixels(static_cast<std::size_t>(c.width) * c.height, 15);
    EXPECT_EQ(encode_image(c.width, c.height, pixels).size(), static_cast<std::size_t>(c.words));
  }
}

TEST(ImageBufferTest, PlanesFollowEachOtherWithinARowAndPaddingIsClear) {
  // 9 pixels wide: two bytes per plane row, 7 padding bits. Pixel 8 (the
  // only one in the second byte) has attribute 15, pixel 0 attribute 5.
  std::vector<std::uint8_t> pixels(9 * 2, 0);
  pixels[0] = 5;
  pixels[8] = 15;
  pixels[9 + 1] = 8;  // second row, pixel 1: plane 3 only
  const ImageBuffer image = encode_image(9, 2, pixels);
  // Sixteen picture bytes are 8 words after the 2 size words. A wrong size stops the test here,
  // before byte_at could read past the end.
  ASSERT_EQ(image.size(), 2u + 2 * 2 * 2);
  // Row 0: plane 0 = 80 80, plane 1 = 00 80, plane 2 = 80 80, plane 3 = 00 80.
  const std::vector<std::uint8_t> row0 = {0x80, 0x80, 0x00, 0x80, 0x80, 0x80, 0x00, 0x80};
  // Attribute 8 touches plane 3 alone, whose two bytes are the last of the row; pixel 1 is bit 40
  // of the first of them.
  const std::vector<std::uint8_t> row1 = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00};
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(byte_at(image, 4 + i), row0[i]) << "row 0 byte " << i;
    EXPECT_EQ(byte_at(image, 12 + i), row1[i]) << "row 1 byte " << i;
  }
}

TEST(ImageBufferTest, DecodeGivesBackWhatWasEncoded) {
  // The widths lie on and around byte boundaries, where the padding changes.
  for (int width : {1, 7, 8, 9, 17, 639, 640}) {
    const int height = 3;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = static_cast<std::uint8_t>((i * 7 + i / 5) % 16);
    int w = 0, h = 0;
    EXPECT_EQ(decode_image(encode_image(width, height, pixels), w, h), pixels) << width;
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
  }
}

TEST(ImageBufferTest, DecodeRefusesUnusableSizeWords) {
  ImageBuffer fits = encode_image(9, 2, std::vector<std::uint8_t>(18, 3));
  struct Case {
    const char* what;
    ImageBuffer image;
  };
  // Each bad image but the one-word one is a copy of the good one with a single defect, so that
  // defect alone must cause the refusal.
  ImageBuffer short_by_one = fits;
  short_by_one.pop_back();
  ImageBuffer zero_width = fits;
  zero_width[0] = 0;
  ImageBuffer negative_height = fits;
  negative_height[1] = -2;
  for (const Case& c : {Case{"no size words", {5}}, Case{"one word short", short_by_one},
                        Case{"width 0", zero_width}, Case{"negative height", negative_height}}) {
    // Starting from -1 shows that a refusal itself writes the zeros.
    int w = -1, h = -1;
    EXPECT_TRUE(decode_image(c.image, w, h).empty()) << c.what;
    EXPECT_EQ(w, 0) << c.what;
    EXPECT_EQ(h, 0) << c.what;
  }
  int w = 0, h = 0;
  fits.push_back(12345);  // words after the picture are not read
  EXPECT_EQ(decode_image(fits, w, h).size(), 18u);
}

TEST(ImageBufferTest, ByteViewIsLowByteFirst) {
  // Both size words are 0, and the byte functions still work: they go by the offset and the span's
  // length, not by the picture size.
  ImageBuffer image = {0, 0, 0x1234, -1};
  std::vector<std::uint8_t> bytes(4);
  read_image_bytes(image, 4, bytes);
  EXPECT_THAT(bytes, ElementsAre(0x34, 0x12, 0xFF, 0xFF));
  const std::vector<std::uint8_t> odd = {0xAB};
  write_image_bytes(image, 5, odd);  // the high byte of word 2 only
  EXPECT_EQ(static_cast<std::uint16_t>(image[2]), 0xAB34);
  EXPECT_EQ(image[3], -1);
}

}  // namespace
}  // namespace velota
