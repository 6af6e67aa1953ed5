// The fixed numbers of the game, in one table, named as the rules name them.
// Reals are 32-bit, integers 16-bit; the level tests compare speed_up and
// scene_speed_up for exact equality with these very constants.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace velota::tuning {

// Keys by scan code.
inline constexpr std::int16_t kKeyEscape = 1;
inline constexpr std::int16_t kKeyP = 25;
inline constexpr std::int16_t kKeyAlt = 56;
inline constexpr std::int16_t kKeyUp = 72;
inline constexpr std::int16_t kKeyLeft = 75;
inline constexpr std::int16_t kKeyRight = 77;
inline constexpr std::int16_t kInstallKeyHandler = -1;
inline constexpr std::int16_t kRemoveKeyHandler = -2;

// Start values.
inline constexpr std::int16_t kStartLives = 10;
inline constexpr std::int16_t kFullEnergy = 150;

// Pacing and levels.
inline constexpr float kFirstFrameLead = 0.0001f;
inline constexpr float kSecondsPerDay = 86400.0f;    // the clock falls back to 0 after it
inline constexpr std::int16_t kSlowZoneEnd = 200;    // base_delay 0.25 below, 0.15 above
inline constexpr std::int16_t kFastZoneStart = 300;  // base_delay 0.1 above
inline constexpr float kBaseDelaySlow = 0.25f;
inline constexpr float kBaseDelayMiddle = 0.15f;
inline constexpr float kBaseDelayFast = 0.1f;
inline constexpr float kLevel2Score = 400.0f;
inline constexpr float kLevel3Score = 1000.0f;
inline constexpr float kLevel4Score = 1600.0f;
inline constexpr float kLevel5Score = 2000.0f;
inline constexpr float kSpeedUpLevel1 = 0.0f;
inline constexpr float kSpeedUpLevel2 = 0.05f;
inline constexpr float kSpeedUpLevel3 = 0.1f;
inline constexpr float kSpeedUpLevel4 = 0.15f;
inline constexpr float kSpeedUpLevel5 = 0.18f;

// Player and jump.
inline constexpr std::int16_t kStep = 20;
inline constexpr std::int16_t kPlayerLeftBound = 1;
inline constexpr std::int16_t kPlayerRightBound = 380;
inline constexpr std::int16_t kPlayerDrawOffsetX = 1;
inline constexpr std::int16_t kPlayerGroundY = 172;
inline constexpr std::int16_t kJumpHeightPhase1 = 40;
inline constexpr std::int16_t kJumpHeightPhase2 = 30;
inline constexpr std::int16_t kJumpHeightPhase3 = 20;
inline constexpr std::int16_t kJumpLastPhase = 4;
inline constexpr double kPauseCount = 230000.0;
inline constexpr std::int16_t kFootstepBaseHz = 68;
inline constexpr float kFootstepTicks = 0.2f;

// Road and hazards.
inline constexpr int kTiles = 8;
inline constexpr std::int16_t kTileWidth = 80;
inline constexpr std::int16_t kTileY = 250;
inline constexpr std::int16_t kTileEmpty = 0;
inline constexpr std::int16_t kTileRoad1 = 1;   // drawn with roa2
inline constexpr std::int16_t kTileRoad2 = 2;   // drawn with roa
inline constexpr std::int16_t kTileHazard = 3;  // drawn with road
inline constexpr double kRandomOutcomes = 17.0;
inline constexpr std::array<std::int16_t, 3> kHazardOutcomes{9, 10, 11};
inline constexpr std::int16_t kHazardCooldownWrap = 5;
inline constexpr int kNewHazardTile = 7;
inline constexpr std::int16_t kZoneOffset = 80;
inline constexpr std::int16_t kZone1Low = 80;
inline constexpr std::int16_t kZone1High = 160;
inline constexpr std::int16_t kZone2High = 240;
inline constexpr std::int16_t kZone3High = 320;
inline constexpr std::int16_t kZone4High = 400;
inline constexpr std::int16_t kHazardEnergyLoss = 25;
inline constexpr std::int16_t kEnergyOfLastLife = 1;  // energy at or below this costs a life
inline constexpr float kHazardJumpPoints = 5.0f;
inline constexpr std::int16_t kHazardToneHigh = 200;
inline constexpr std::int16_t kHazardToneStep = 15;
inline constexpr std::int16_t kHazardToneLow = 150;
inline constexpr float kHazardToneTicks = 0.3f;

// Taxi.
inline constexpr std::array<std::int16_t, 3> kTaxiOutcomes{14, 5, 6};
inline constexpr std::int16_t kTaxiArrivalX = 500;
inline constexpr std::int16_t kTaxiY = 190;
inline constexpr std::int16_t kTaxiStep = 50;
inline constexpr std::int16_t kTaxiReach = 100;
inline constexpr std::int16_t kCrashToneHigh = 500;
inline constexpr std::int16_t kCrashToneStep = 30;
inline constexpr std::int16_t kCrashToneLow = 100;
inline constexpr float kCrashToneTicks = 0.4f;

// Projectiles.
inline constexpr int kShotSlots = 3;
inline constexpr std::int16_t kShotStep = 50;
inline constexpr std::int16_t kShotDrawOffsetX = 100;
inline constexpr std::int16_t kShotGroundY = 182;
inline constexpr std::int16_t kShotLeaves = 450;
inline constexpr std::int16_t kShotReach = 100;
inline constexpr std::int16_t kBurningTaxiOffsetX = 50;
inline constexpr float kBurntTaxiPoints = 10.0f;
inline constexpr std::int16_t kThrowToneHigh = 450;
inline constexpr std::int16_t kThrowToneStep = 31;
inline constexpr std::int16_t kThrowToneLow = 360;
inline constexpr float kThrowToneTicks = 0.5f;
inline constexpr std::int16_t kBurnToneHigh = 400;
inline constexpr std::int16_t kBurnToneStep = 20;
inline constexpr std::int16_t kBurnToneLow = 250;
inline constexpr float kBurnToneTicks = 0.2f;
inline constexpr float kWinningScore = 2500.0f;
inline constexpr int kSirenRounds = 6;
inline constexpr std::int16_t kSirenHigh = 800;
inline constexpr std::int16_t kSirenLow = 50;
inline constexpr std::int16_t kSirenTop = 1800;
inline constexpr std::int16_t kSirenStep = 20;
inline constexpr float kSirenTicks = 0.2f;

// Status display.
inline constexpr int kBarLeft = 1, kBarTop = 300, kBarBottom = 320;
inline constexpr int kBarColour = 9;
inline constexpr int kEraseColour = 0;
inline constexpr int kLivesRow = 23, kScoreRow = 22, kLevelRow = 1, kStatusColumn = 60;
inline constexpr std::string_view kLivesText = "LIVES:";
inline constexpr std::string_view kScoreText = "SCORE:";

// Scene.
inline constexpr int kBackgroundX = 1, kBackgroundY = 1;
inline constexpr int kRoadLeft = 1, kRoadTop = 201, kRoadRight = 639, kRoadBottom = 250;
inline constexpr int kRoadColour = 1;
inline constexpr int kStripLeft = 1, kStripTop = 130, kStripRight = 639, kStripBottom = 250;
inline constexpr int kHiddenPage = 1, kShownPage = 0;

// Buffer sizes, in words.
inline constexpr int kBackgroundWords = 32002;
inline constexpr int kPictureWords = 2601;
inline constexpr int kShotPictureWords = 601;

// Palette settings of load_images, in order: (attribute, colour value).
struct PaletteSetting {
  int attribute;
  int colour;
};
inline constexpr std::array<PaletteSetting, 7> kLoadImagesPalette{
    {{12, 1}, {9, 4}, {14, 9}, {2, 7}, {6, 8}, {5, 8}, {11, 6}}};

// The scenes entered as the level rises: each when speed_up has reached the
// scene's value while the scene before it is on the screen.
struct SceneRow {
  float speed_up;       // the level that enters the scene
  float from_speed_up;  // scene_speed_up of the scene before it
  std::string_view picture;
  std::array<PaletteSetting, 3> palette;
  int palette_count;
  int road_colour;
};
inline constexpr std::array<SceneRow, 3> kScenes{{
    {kSpeedUpLevel2, kSpeedUpLevel1, "egypt", {{{1, 30}, {3, 38}, {}}}, 2, 1},
    {kSpeedUpLevel3, kSpeedUpLevel2, "YORK", {{{4, 8}, {5, 7}, {6, 24}}}, 3, 1},
    {kSpeedUpLevel4, kSpeedUpLevel3, "tropic", {{{1, 32}, {}, {}}}, 1, 11},
}};

}  // namespace velota::tuning
