// The artwork keeps to the places and colours the game gives it: every
// file reads to the loader's count, every picture fits where it is drawn,
// the figures use only colours that never change, masks match their
// sprites, and the pedestrian stays inside the strip that is erased.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "art/artwork.h"
#include "platform/image_buffer.h"
#include "tools/img/data_file.h"
#include "tools/img/outro_file.h"
#include "tools/img/picture_codec.h"
#include "tools/img/scene_palette.h"

namespace velota::art {
namespace {

class Artwork : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (DataFile& f : game_data_files()) files_[f.name] = std::move(f.bytes);
  }
  static std::vector<std::int16_t> words(const std::string& name, int count) {
    const std::string& text = files_.at(name);
    const img::ValuesRead read =
        img::read_values(std::vector<std::uint8_t>(text.begin(), text.end()), count);
    EXPECT_EQ(read.failure, 0) << name;
    return read.values;
  }
  static img::AttributePicture picture(const std::string& name, int count = 2601) {
    return img::decode_buffer(words(name, count));
  }
  static std::map<std::string, std::string> files_;
};
std::map<std::string, std::string> Artwork::files_;

TEST_F(Artwork, EveryFileTheGameLoadsIsThereAndReadsToItsCount) {
  const std::pair<const char*, int> loads[] = {
      {"spri", 2601},    {"taxi2", 2601},   {"taxim2", 2601}, {"burn2", 2601},  {"burnm", 2601},
      {"mask", 2601},    {"acropo", 32002}, {"mol2", 601},    {"molm2", 601},   {"spri2", 2601},
      {"road", 2601},    {"roa", 2601},     {"roa2", 2601},   {"egypt", 32002}, {"YORK", 32002},
      {"tropic", 32002}, {"pal", 768}};
  for (const auto& [name, count] : loads) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(files_.count(name));
    EXPECT_EQ(words(name, count).size(), std::size_t(count));
  }
}

TEST_F(Artwork, PicturesFitTheirBuffersAndThePlacesTheyAreDrawnAt) {
  struct Place {
    const char* name;
    int count, max_width, max_height;
  };
  // Largest corners: tiles at x 560, y 250; the player at 381, 172; the
  // taxi at 500, 190; the bomb at 591, 182; backgrounds at (1, 1). Sprites
  // must also end by y 250, where the road strip that erases them ends.
  const Place places[] = {
      {"roa2", 2601, 80, 100},     {"roa", 2601, 80, 100},     {"road", 2601, 80, 100},
      {"spri", 2601, 259, 79},     {"spri2", 2601, 259, 79},   {"mask", 2601, 259, 79},
      {"taxi2", 2601, 140, 61},    {"taxim2", 2601, 140, 61},  {"burn2", 2601, 140, 61},
      {"burnm", 2601, 140, 61},    {"mol2", 601, 49, 69},      {"molm2", 601, 49, 69},
      {"acropo", 32002, 639, 200}, {"egypt", 32002, 639, 200}, {"YORK", 32002, 639, 200},
      {"tropic", 32002, 639, 200}};
  for (const Place& p : places) {
    SCOPED_TRACE(p.name);
    const img::AttributePicture pic = picture(p.name, p.count);
    EXPECT_LE(pic.width, p.max_width);
    EXPECT_LE(pic.height, p.max_height);
    EXPECT_LE(image_words(pic.width, pic.height), p.count);
  }
  EXPECT_EQ(picture("acropo", 32002).width, 639);
  EXPECT_EQ(picture("acropo", 32002).height, 200);
}

TEST_F(Artwork, FiguresAndTilesUseOnlyColoursThatNeverChange) {
  for (const char* name : {"spri", "spri2", "taxi2", "burn2", "mol2", "road", "roa", "roa2"}) {
    SCOPED_TRACE(name);
    for (std::uint8_t a : picture(name, std::string(name) == "mol2" ? 601 : 2601).attributes)
      EXPECT_TRUE(img::attribute_is_constant(a)) << int(a);
  }
}

TEST_F(Artwork, BackgroundsAvoidTheAttributesTheirSceneCanSeeChanged) {
  // Scene 1 is seen after restarts with 1, 3, 4 changed; scene 2 with 4.
  const std::pair<const char*, std::vector<int>> cases[] = {{"acropo", {1, 3, 4}}, {"egypt", {4}}};
  for (const auto& [name, forbidden] : cases) {
    SCOPED_TRACE(name);
    for (std::uint8_t a : picture(name, 32002).attributes)
      for (int f : forbidden) ASSERT_NE(a, f);
  }
}

TEST_F(Artwork, MasksCoverTheirSpritesExactly) {
  const std::pair<std::vector<const char*>, const char*> sets[] = {{{"spri", "spri2"}, "mask"},
                                                                   {{"taxi2"}, "taxim2"},
                                                                   {{"burn2"}, "burnm"},
                                                                   {{"mol2"}, "molm2"}};
  for (const auto& [sprites, mask_name] : sets) {
    SCOPED_TRACE(mask_name);
    const int count = std::string(mask_name) == "molm2" ? 601 : 2601;
    const img::AttributePicture mask = picture(mask_name, count);
    int opaque = 0;
    for (const char* s : sprites) {
      const img::AttributePicture sprite = picture(s, count);
      ASSERT_EQ(sprite.width, mask.width);
      ASSERT_EQ(sprite.height, mask.height);
      for (std::size_t i = 0; i < mask.attributes.size(); ++i) {
        ASSERT_TRUE(mask.attributes[i] == 0 || mask.attributes[i] == 15);
        if (mask.attributes[i] == 15) {
          ASSERT_EQ(sprite.attributes[i], 0) << s << " " << i;
        }
        opaque += mask.attributes[i] == 0;
      }
    }
    EXPECT_GT(opaque, 0);
  }
}

TEST_F(Artwork, ThePedestrianStandsOnTheRoadInsideTheErasedStrip) {
  const img::AttributePicture mask = picture("mask");
  int top = mask.height, bottom = -1, left = mask.width, right = -1;
  for (int y = 0; y < mask.height; ++y)
    for (int x = 0; x < mask.width; ++x)
      if (mask.attributes[std::size_t(y) * mask.width + x] == 0) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        left = std::min(left, x);
        right = std::max(right, x);
      }
  for (int jump : {0, 40, 30, 20}) {
    SCOPED_TRACE(jump);
    EXPECT_GE(172 - jump + top, 130);
    EXPECT_LE(172 - jump + bottom, 250);
  }
  // On the road when not jumping: the feet within the road box.
  EXPECT_GE(172 + bottom, 240);
  // The figure stands over the tile the hazard test looks at (80 px right
  // of player_x, give or take a tile) and meets the taxi where the crash
  // test says it does (player_x + 100 .. + 150).
  const float centre = (left + right) / 2.0f;
  EXPECT_GT(centre, 60);
  EXPECT_LT(centre, 120);
  EXPECT_LT(right, 150);
}

TEST_F(Artwork, TheClosingPictureFillsTheScreenWithTextColoursThatRead) {
  const std::string& bytes = files_.at("outro.bas");
  ASSERT_EQ(bytes.size(), 7u + 64000u);
  EXPECT_EQ(std::uint8_t(bytes[0]), 0xFD);
  EXPECT_EQ(std::uint8_t(bytes[5]) | std::uint8_t(bytes[6]) << 8, 64000);
  const std::vector<std::int16_t> pal = words("pal", 768);
  for (std::int16_t v : pal) {
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 63);
  }
  EXPECT_EQ(pal[0] + pal[1] + pal[2], 0);       // the text's background
  EXPECT_GE(pal[45] + pal[46] + pal[47], 150);  // entry 15, the text itself
  // Many colours in use: the picture is not a 16-colour one in disguise.
  std::set<std::uint8_t> used(bytes.begin() + 7, bytes.end());
  EXPECT_GT(used.size(), 200u);
}

TEST_F(Artwork, TheTwoRoadTilesDifferSoTheRoadMoves) {
  EXPECT_NE(picture("roa").attributes, picture("roa2").attributes);
  EXPECT_NE(picture("road").attributes, picture("roa2").attributes);
}

}  // namespace
}  // namespace velota::art
