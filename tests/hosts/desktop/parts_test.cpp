// The desktop machine's parts that need no window: key translation, picture
// geometry, the frame hand-over, sound pacing, the game thread's waits, the
// console prompt and the options.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <thread>
#include <vector>

#include "hosts/common/held_keys.h"
#include "hosts/common/picture_geometry.h"
#include "hosts/common/sharp_scaler.h"
#include "hosts/desktop/audio_pacing.h"
#include "hosts/desktop/command_line.h"
#include "hosts/desktop/console.h"
#include "hosts/desktop/frame_exchange.h"
#include "hosts/desktop/key_queue.h"
#include "hosts/desktop/key_translation.h"
#include "hosts/desktop/speaker_output.h"
#include "platform/failure.h"
#include "tests/support/wait_until.h"

namespace velota {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// ---- Keys ----

struct KeyPlace {
  SDL_Scancode scancode;
  Bytes press;
  Bytes release;
};

// A release repeats the press with the top bit of its last byte set, and the 0xE0 prefix stays as
// it is: right Alt goes down as E0 38 and comes up as E0 B8. The prefix is what tells the right
// Alt from the left, and the arrow from keypad 8 (E0 48 against 48).
TEST(DesktopKeys, PhysicalKeysSendTheirSetOneBytes) {
  const std::vector<KeyPlace> places = {
      {SDL_SCANCODE_ESCAPE, {0x01}, {0x81}},
      {SDL_SCANCODE_SPACE, {0x39}, {0xB9}},
      {SDL_SCANCODE_P, {0x19}, {0x99}},
      {SDL_SCANCODE_LALT, {0x38}, {0xB8}},
      {SDL_SCANCODE_RALT, {0xE0, 0x38}, {0xE0, 0xB8}},
      {SDL_SCANCODE_UP, {0xE0, 0x48}, {0xE0, 0xC8}},
      {SDL_SCANCODE_LEFT, {0xE0, 0x4B}, {0xE0, 0xCB}},
      {SDL_SCANCODE_RIGHT, {0xE0, 0x4D}, {0xE0, 0xCD}},
      {SDL_SCANCODE_KP_8, {0x48}, {0xC8}},
      {SDL_SCANCODE_KP_ENTER, {0xE0, 0x1C}, {0xE0, 0x9C}},
      {SDL_SCANCODE_NONUSHASH, {0x2B}, {0xAB}},
      {SDL_SCANCODE_NONUSBACKSLASH, {0x56}, {0xD6}},
  };
  for (const KeyPlace& place : places) {
    SCOPED_TRACE(SDL_GetScancodeName(place.scancode));
    const std::optional<Key> key = pc_key(place.scancode);
    // Has to stop the test here, since the lines below read the optional.
    ASSERT_TRUE(key.has_value());
    // A new record for each row, with the press first: a release gives bytes just for a key the
    // record holds as down.
    HeldKeys held;
    EXPECT_EQ(held.press(*key), place.press);
    EXPECT_EQ(held.release(*key), place.release);
  }
}

TEST(DesktopKeys, KeysThePcLacksSendNothing) {
  EXPECT_FALSE(pc_key(SDL_SCANCODE_UNKNOWN).has_value());
  EXPECT_FALSE(pc_key(SDL_SCANCODE_VOLUMEUP).has_value());
  EXPECT_FALSE(pc_key(SDL_SCANCODE_F13).has_value());
}

// One record goes through the whole test, so each line depends on those before it. release_all
// sends left Alt (0xB8) before right (E0 CD) although right went down first, so the order of its
// bytes is not the order of the presses. It also empties the record: the second call and the late
// release of right send nothing.
TEST(DesktopKeys, EveryPressIsMatchedByOneRelease) {
  HeldKeys held;
  EXPECT_THAT(held.press(Key::right), ElementsAre(0xE0, 0x4D));
  EXPECT_THAT(held.press(Key::right), IsEmpty()) << "a host repeat";
  EXPECT_THAT(held.release(Key::left), IsEmpty()) << "never went down";
  EXPECT_THAT(held.press(Key::left_alt), ElementsAre(0x38));
  EXPECT_THAT(held.release_all(), ElementsAre(0x38 | 0x80, 0xE0, 0x4D | 0x80));
  EXPECT_THAT(held.release_all(), IsEmpty());
  EXPECT_THAT(held.release(Key::right), IsEmpty());
}

// The sequence carries its own release (1D 45, then 9D C5), so there is nothing to hold. That is
// why a second press sends all six bytes again, where another key's would be dropped as a repeat,
// and why release_all has nothing to add.
TEST(DesktopKeys, PauseSendsItsSequenceAndIsNeverHeld) {
  HeldKeys held;
  EXPECT_THAT(held.press(Key::pause), ElementsAre(0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5));
  EXPECT_FALSE(held.held(Key::pause));
  EXPECT_THAT(held.press(Key::pause), ElementsAre(0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5));
  EXPECT_THAT(held.release_all(), IsEmpty());
}

// ---- Picture geometry ----

TEST(DesktopGeometry, PictureFillsTheLargestCentredFourByThreeArea) {
  struct Case {
    int w, h;
    PixelRect area;
  };
  // The shorter fit decides and the rest is halved into borders. 1366x768: 768 * 4 / 3 = 1024
  // wide, and (1366 - 1024) / 2 = 171 on the left. 800x1000: 800 * 3 / 4 = 600 high, with 200
  // above. In 641x480 the one spare column halves to 0, so the picture starts at the edge. A
  // window without width gives an empty area.
  const std::vector<Case> cases = {
      {1280, 960, {0, 0, 1280, 960}},   {1920, 1080, {240, 0, 1440, 1080}},
      {800, 1000, {0, 200, 800, 600}},  {641, 480, {0, 0, 640, 480}},
      {1366, 768, {171, 0, 1024, 768}}, {0, 480, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
    EXPECT_EQ(monitor_area(c.w, c.h), c.area);
  }
}

TEST(DesktopGeometry, WholeFactorsReachTheAreaWithinTheTextureLimit) {
  struct Case {
    // Picture size, output size, the largest texture side allowed, then the two factors expected.
    int pw, ph, ow, oh, max_texture, fx, fy;
  };
  // Each factor is the smallest whole one that covers the area, and at least 1: for 350 rows onto
  // 960, 2 gives 700 and falls short, 3 gives 1050. The texture limit then caps it: on 3840x2160
  // the factors 5 and 7 would need 3200x2450, so with 2048 they drop to 3 (1920) and 5 (1750).
  const std::vector<Case> cases = {
      {640, 350, 1280, 960, 16384, 2, 3},   // 1280x1050, then 960 rows from 1050
      {320, 200, 1280, 960, 16384, 4, 5},   // the closing picture
      {640, 350, 640, 480, 16384, 1, 2},    // the monitor's own size
      {640, 350, 320, 240, 16384, 1, 1},    // smaller than the picture
      {640, 350, 3840, 2160, 16384, 5, 7},  // 2880x2160 on a 4K screen
      {640, 350, 3840, 2160, 2048, 3, 5},   // a renderer with small textures
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.pw << "x" << c.ph << " in " << c.ow << "x" << c.oh);
    const ScalePlan plan = plan_scaling(c.pw, c.ph, c.ow, c.oh, c.max_texture);
    EXPECT_EQ(plan.factor_x, c.fx);
    EXPECT_EQ(plan.factor_y, c.fy);
    // The area follows from the output size alone; neither the picture's size nor the texture
    // limit may move it.
    EXPECT_EQ(plan.area, monitor_area(c.ow, c.oh));
  }
}

// All the sizes are 4:3 (936 * 3 / 4 = 702). A desktop of unknown size, 0x0, gets the full
// 1280x960, and 320x240 is the floor, kept even where the desktop is smaller.
TEST(DesktopGeometry, FirstWindowIsFourByThreeAndFitsTheDesktop) {
  EXPECT_EQ(first_window_size(1920, 1080), (WindowSize{1280, 960}));
  EXPECT_EQ(first_window_size(1366, 768), (WindowSize{936, 702}));
  EXPECT_EQ(first_window_size(0, 0), (WindowSize{1280, 960}));
  EXPECT_EQ(first_window_size(200, 150), (WindowSize{320, 240}));
}

TEST(DesktopScaler, WholeFactorsAreNearestNeighbourExactly) {
  const std::vector<std::uint32_t> picture = {0xFF000001, 0xFF000002, 0xFF000003,
                                              0xFF000004, 0xFF000005, 0xFF000006};
  SharpScaler scaler;
  // The area is exactly the picture times its factors, 3 * 2 by 2 * 3, so no row or column has to
  // be blended.
  scaler.prepare(3, 2, ScalePlan{{0, 0, 6, 6}, 2, 3});
  std::vector<std::uint32_t> out(36);
  scaler.scale(picture, out.data(), 6);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) {
      // The two 3s differ: y / 3 undoes the row factor, and the * 3 after it is the picture's
      // width. Output pixel (5, 4) comes from column 2 of row 1, which is picture[5].
      EXPECT_EQ(out[static_cast<std::size_t>(y * 6 + x)],
                picture[static_cast<std::size_t>((y / 3) * 3 + x / 2)])
          << x << "," << y;
    }
  }
}

TEST(DesktopScaler, EveryPictureRowIsEquallyTallOnTheScreen) {
  // 350 rows onto 960: each row weighs 960 / 350 screen rows to within a
  // tenth of a screen row, so none looks taller than its neighbours, and a
  // screen row mixes at most two neighbouring picture rows.
  const ScalePlan plan = plan_scaling(640, 350, 1280, 960, 16384);
  SharpScaler scaler;
  scaler.prepare(640, 350, plan);
  std::vector<double> weight(350, 0.0);
  // A tap mixes picture rows a and b for one screen row, with f / 256 as b's share. With f = 64,
  // row a gains 0.75 and row b 0.25. Where b equals a, both shares land on the same row and still
  // add up to 1.
  for (const SharpScaler::Tap& t : scaler.rows()) {
    ASSERT_TRUE(t.b == t.a || t.b == t.a + 1);
    weight[static_cast<std::size_t>(t.a)] += 1.0 - t.f / 256.0;
    weight[static_cast<std::size_t>(t.b)] += t.f / 256.0;
  }
  // The first and last rows are left out, as they have a neighbour on one side only. The rest must
  // each come to about 960 / 350 = 2.74 screen rows.
  for (std::size_t row = 1; row + 1 < weight.size(); ++row) {
    EXPECT_NEAR(weight[row], 960.0 / 350.0, 0.1) << "row " << row;
  }
}

TEST(DesktopScaler, WholeColumnsBlendOnlyAlongTheRows) {
  // Columns doubled exactly, rows tripled and then brought down to the
  // area: each output pixel is its column's picture pixel, blended between
  // the two picture rows of its row's tap, channel by channel.
  const int w = 5, h = 4;
  std::vector<std::uint32_t> picture;
  // Scattered colours, so that a wrong row, column or channel shows. The unsigned product wraps,
  // and the shift by 8 clears the top byte, which the OR then fills with 0xFF to keep the pixels
  // opaque.
  for (int i = 0; i < w * h; ++i) picture.push_back(0xFF000000u | (0x9E3779B9u * (i + 1) >> 8));
  SharpScaler scaler;
  // Four rows tripled make 12, brought down to 7, so rows must blend; five columns doubled are
  // exactly the 10 of the area, so columns must not.
  scaler.prepare(w, h, ScalePlan{{0, 0, 2 * w, 7}, 2, 3});
  std::vector<std::uint32_t> out(static_cast<std::size_t>(2 * w * 7), 0);
  scaler.scale(picture, out.data(), 2 * w);
  for (int y = 0; y < 7; ++y) {
    const SharpScaler::Tap& t = scaler.rows()[static_cast<std::size_t>(y)];
    for (int x = 0; x < 2 * w; ++x) {
      const std::uint32_t a = picture[static_cast<std::size_t>(t.a * w + x / 2)];
      const std::uint32_t b = picture[static_cast<std::size_t>(t.b * w + x / 2)];
      // With f at 0 the pixel is row a's unchanged and the loop below does not run. Otherwise the
      // sum starts from opaque black, because the loop mixes the three colour channels and leaves
      // the top byte alone.
      std::uint32_t want = t.f == 0 ? a : 0xFF000000u;
      for (int shift = 0; t.f != 0 && shift < 24; shift += 8) {
        // Rounds down, as the scaler must too for the exact comparison: 16 and 33 at f = 128 give
        // (2048 + 4224) >> 8 = 24, not 24.5.
        const std::uint32_t mixed =
            (((a >> shift) & 0xFF) * (256 - t.f) + ((b >> shift) & 0xFF) * t.f) >> 8;
        want |= mixed << shift;
      }
      EXPECT_EQ(out[static_cast<std::size_t>(y * 2 * w + x)], want) << x << "," << y;
    }
  }
}

TEST(DesktopScaler, BlendsMixTheColoursOfNeighbours) {
  // Two rows, black and white, onto three: the middle row is grey.
  const std::vector<std::uint32_t> picture = {0xFF000000, 0xFFFFFFFF};
  SharpScaler scaler;
  scaler.prepare(1, 2, ScalePlan{{0, 0, 1, 3}, 1, 1});
  std::vector<std::uint32_t> out(3);
  scaler.scale(picture, out.data(), 1);
  EXPECT_EQ(out[0], 0xFF000000u);
  // An even mix, f = 128: (0 * 128 + 255 * 128) >> 8 = 127, which is 0x7F and not 0x80 because the
  // shift rounds down.
  EXPECT_EQ(out[1], 0xFF7F7F7Fu);
  EXPECT_EQ(out[2], 0xFFFFFFFFu);
}

// ---- Frames ----

Picture picture_of(const std::vector<std::uint8_t>& pixels, const std::vector<Rgb>& palette, int w,
                   int h) {
  return Picture{w, h, pixels, palette};
}

// Publishing says whether the presenter has to be woken. The second frame replaces the first,
// which was never taken, and needs no wake of its own. Once a frame is taken, take gives null
// until another is published.
TEST(DesktopFrames, ThePresenterAlwaysGetsTheNewestFrameOnce) {
  FrameExchange exchange;
  EXPECT_EQ(exchange.take(), nullptr);
  const std::vector<Rgb> palette = {{1, 2, 3}, {4, 5, 6}};
  const std::vector<std::uint8_t> first = {0, 1, 1, 0}, second = {1, 1, 1, 1};
  EXPECT_TRUE(exchange.publish(picture_of(first, palette, 2, 2), 10)) << "presenter needs waking";
  EXPECT_FALSE(exchange.publish(picture_of(second, palette, 2, 2), 20)) << "a wake is on its way";
  const Frame* frame = exchange.take();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->pixels, second);
  // Numbers count the frames published, not those taken: the replaced first frame used up 1.
  EXPECT_EQ(frame->number, 2u);
  EXPECT_EQ(frame->published_at, 20);
  EXPECT_EQ(frame->palette[1], (Rgb{4, 5, 6}));
  EXPECT_EQ(frame->palette[2], Rgb{}) << "entries the picture has not are black";
  EXPECT_EQ(exchange.take(), nullptr);
}

TEST(DesktopFrames, AFrameBeingShownIsNeverOverwritten) {
  FrameExchange exchange;
  const std::vector<Rgb> palette(16);
  std::vector<std::uint8_t> pixels(4, 7);
  exchange.publish(picture_of(pixels, palette, 2, 2), 1);
  const Frame* shown = exchange.take();
  for (std::uint8_t v = 0; v < 5; ++v) {
    // The same vector is written over for each frame, so the 7s below can survive only if the
    // frame on show does not follow the caller's pixels.
    pixels.assign(4, v);
    exchange.publish(picture_of(pixels, palette, 2, 2), 2 + v);
  }
  // Read before the next take: the promise under test is that publishing, however often, leaves
  // the taken frame alone. Of the five frames published meanwhile, the take below then finds the
  // last, all 4s.
  EXPECT_THAT(shown->pixels, ElementsAre(7, 7, 7, 7));
  EXPECT_THAT(exchange.take()->pixels, ElementsAre(4, 4, 4, 4));
}

// Text mode must still arrive as a frame, not as null, which would tell the presenter that nothing
// had changed.
TEST(DesktopFrames, TextModeIsAnEmptyFrame) {
  FrameExchange exchange;
  exchange.publish(Picture{}, 5);
  const Frame* frame = exchange.take();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->width, 0);
  EXPECT_THAT(frame->pixels, IsEmpty());
}

// ---- Sound pacing ----

constexpr Nanoseconds kMs = 1'000'000;
constexpr int kRate = 48000;
// One buffer lasts 256 / 48000 s, about 5.33 ms.
constexpr int kBuffer = 256;

// Runs the device for `seconds` of its own time, its crystal off by `ppm`,
// and returns the worst distance of the renderer from its place after the
// first second.
Nanoseconds worst_error_over(double seconds, double ppm, AudioPacing& pacing) {
  const double buffer_ns = kBuffer * 1e9 / kRate;
  Nanoseconds rendered = 0;
  Nanoseconds worst = 0;
  const int buffers = static_cast<int>(seconds * kRate / kBuffer);
  for (int i = 0; i < buffers; ++i) {
    // Computed from i each time, not summed, so rounding does not pile up in the clock. At 500 ppm
    // it gains 1.8 s on the samples over an hour.
    const auto now = static_cast<Nanoseconds>(i * buffer_ns * (1.0 + ppm * 1e-6)) + 50 * kMs;
    const AudioPacing::Step step = pacing.next(now, rendered, kBuffer);
    // A re-anchor replaces the renderer's place before the error is taken, so a jump counts as no
    // error in its own step.
    if (step.reanchor) rendered = step.anchor;
    // The right place is the pacing's delay behind now; a positive error means the renderer is
    // ahead.
    const Nanoseconds error = rendered - (now - pacing.delay());
    if (i * buffer_ns > 1e9) worst = std::max<Nanoseconds>(worst, error < 0 ? -error : error);
    // Advances by what the pacing asked to render, which may differ from kBuffer; that difference
    // is how drift is made up. The cast drops a third of a nanosecond per plain buffer, about 0.2
    // ms over the 675000 buffers of an hour, well inside the 1 ms allowed.
    rendered += static_cast<Nanoseconds>(step.render * 1e9 / kRate);
  }
  return worst;
}

TEST(DesktopSoundPacing, TheDelayStaysPutOverAnHourOfDrift) {
  for (const double ppm : {0.0, 80.0, -80.0, 500.0, -500.0}) {
    SCOPED_TRACE(::testing::Message() << ppm << " ppm");
    AudioPacing pacing(10 * kMs, kRate);
    // At 500 ppm a buffer is off by 256 * 0.0005 = 0.128 samples, so about one sample in eight
    // buffers has to be added or left out to stay within this limit.
    EXPECT_LT(worst_error_over(3600, ppm, pacing), 1 * kMs);
    EXPECT_EQ(pacing.reanchors(), 1) << "only the start";
    if (ppm == 0.0) {
      EXPECT_EQ(pacing.corrections(), 0);
    }
  }
}

// The anchor is now less the 10 ms delay: 100 gives 90. At 105 the renderer stands at 95, exactly
// in place, so a plain buffer follows. At 5000 it should be at 4990 but stands at 96, too far for
// small corrections, so it jumps.
TEST(DesktopSoundPacing, AJumpMovesTheRendererAtOnce) {
  AudioPacing pacing(10 * kMs, kRate);
  const AudioPacing::Step first = pacing.next(100 * kMs, 0, kBuffer);
  EXPECT_TRUE(first.reanchor);
  EXPECT_EQ(first.anchor, 90 * kMs);
  const AudioPacing::Step steady = pacing.next(105 * kMs, 95 * kMs, kBuffer);
  EXPECT_FALSE(steady.reanchor);
  EXPECT_EQ(steady.render, kBuffer);
  const AudioPacing::Step after_sleep = pacing.next(5000 * kMs, 96 * kMs, kBuffer);
  EXPECT_TRUE(after_sleep.reanchor);
  EXPECT_EQ(after_sleep.anchor, 4990 * kMs);
}

// The first and last samples stay the ends and those between are read at even steps: five samples
// onto nine step by 4 / 8 = 0.5, giving 50 between 0 and 100; onto three they step by 2.
TEST(DesktopSoundPacing, StretchKeepsTheEndsAndTheShape) {
  const std::vector<std::int16_t> ramp = {0, 100, 200, 300, 400};
  std::vector<std::int16_t> out(9);
  stretch(ramp, out);
  EXPECT_THAT(out, ElementsAre(0, 50, 100, 150, 200, 250, 300, 350, 400));
  std::vector<std::int16_t> shorter(3);
  stretch(ramp, shorter);
  EXPECT_THAT(shorter, ElementsAre(0, 200, 400));
  // Filled with 9s to show that empty input writes silence over what was there.
  std::vector<std::int16_t> silent(4, 9);
  stretch({}, silent);
  EXPECT_THAT(silent, ElementsAre(0, 0, 0, 0));
}

TEST(DesktopSoundOutput, AToneIsHeardTheRenderDelayAfterItsTime) {
  // A device that asks for a buffer exactly every 256 samples of machine time.
  Nanoseconds clock = 200 * kMs;
  SpeakerOutput output([&clock] { return clock; });
  const Nanoseconds tone_at = 300 * kMs;
  const SpeakerChange changes[] = {{tone_at, 1193180 / 440}, {tone_at + 100 * kMs, 0}};
  output.schedule(changes);
  std::vector<std::int16_t> buffer(kBuffer);
  std::optional<Nanoseconds> heard;
  // The long long factor matters: 256 * 1'000'000'000 does not fit in 32 bits.
  const Nanoseconds buffer_ns = kBuffer * 1'000'000'000LL / kRate;
  // A hundred buffers take the clock from 200 ms to about 733 ms, well past the tone at 300, so a
  // silent output ends the loop and fails below.
  for (int i = 0; i < 100 && !heard; ++i) {
    output.fill(buffer);
    for (int k = 0; k < kBuffer; ++k) {
      if (std::abs(buffer[static_cast<std::size_t>(k)]) > 100) {
        heard = clock + k * 1'000'000'000LL / kRate;
        break;
      }
    }
    // Moved on only after the buffer is searched, since sample k is dated from the time at which
    // its buffer was asked for.
    clock += buffer_ns;
  }
  ASSERT_TRUE(heard.has_value());
  // Within the renderer's look-ahead and fade of its place.
  EXPECT_NEAR(static_cast<double>(*heard - tone_at), static_cast<double>(output.render_delay()),
              1.0 * kMs);
}

// ---- The game thread's waits ----

// Whether the game thread went to sleep in a wait of this kind (after
// `slept` such sleeps), so that what another thread sends meets the wait
// under way, not before it.
bool asleep_once_more(const KeyQueue& keys, WaitFor why, std::int64_t slept) {
  // False after ten seconds without such a sleep, so a wait that never sleeps fails the test and
  // does not hang it.
  return testing::wait_until([&] { return keys.wait_stats().sleeps_for(why) > slept; },
                             std::chrono::seconds(10), std::chrono::milliseconds(1));
}

class DesktopWaits : public ::testing::Test {
 protected:
  KeyQueue keys{std::chrono::steady_clock::now()};
};

TEST_F(DesktopWaits, AWaitNeverEndsBeforeItsDeadline) {
  for (const WaitFor why : {WaitFor::clock, WaitFor::tone, WaitFor::count, WaitFor::key}) {
    const Nanoseconds deadline = keys.now() + 3 * kMs;
    keys.wait(deadline, why);
    EXPECT_GE(keys.now(), deadline);
  }
}

TEST_F(DesktopWaits, AByteEndsTheWaitsThatReadTheKeyboard) {
  struct Case {
    WaitFor why;
    bool ends_early;
  };
  // No byte may cut short a tone or a count; clock and key waits end at once, so that the game can
  // read it.
  for (const Case c : {Case{WaitFor::clock, true}, Case{WaitFor::key, true},
                       Case{WaitFor::tone, false}, Case{WaitFor::count, false}}) {
    SCOPED_TRACE(static_cast<int>(c.why));
    const std::uint8_t byte = 0x39;
    const Nanoseconds deadline = keys.now() + 300 * kMs;
    // Read here and not in the sender, which may first run when the wait is already asleep and
    // would then look for one sleep too many.
    const std::int64_t slept = keys.wait_stats().sleeps_for(c.why);
    std::thread sender([&] {
      EXPECT_TRUE(asleep_once_more(keys, c.why, slept)) << "the wait never went to sleep";
      keys.push({&byte, 1});
    });
    keys.wait(deadline, c.why);
    EXPECT_EQ(keys.now() < deadline, c.ends_early);
    // Joined before the pops, so the byte has surely been pushed. The wait itself takes nothing
    // from the queue, whether it ended early or not.
    sender.join();
    EXPECT_EQ(keys.pop(), std::optional<std::uint8_t>(0x39));
    EXPECT_EQ(keys.pop(), std::nullopt);
  }
}

TEST_F(DesktopWaits, AForcedEndUnwindsTheGameOnceThenLetsTheEndStepsRun) {
  const std::uint8_t byte = 0x01;
  keys.push({&byte, 1});
  keys.end_game();
  // The end comes before the byte already queued, and is thrown once; the byte stays for the read
  // after it.
  EXPECT_THROW(keys.pop(), ProgramEnd);
  // The termination steps after it: reads and waits go on as usual.
  EXPECT_EQ(keys.pop(), std::optional<std::uint8_t>(0x01));
  const Nanoseconds deadline = keys.now() + 2 * kMs;
  keys.wait(deadline, WaitFor::count);
  EXPECT_GE(keys.now(), deadline);
  keys.wait(keys.now() + 2 * kMs, WaitFor::clock);
}

TEST_F(DesktopWaits, AForcedEndWakesAWaitForAKey) {
  const std::int64_t slept = keys.wait_stats().sleeps_for(WaitFor::key);
  std::thread ender([&] {
    EXPECT_TRUE(asleep_once_more(keys, WaitFor::key, slept)) << "the wait never went to sleep";
    keys.end_game();
  });
  bool ended = false;
  try {
    // A minute away, so that it is the end and not the deadline that finishes the wait. A normal
    // return leaves ended false.
    keys.wait(keys.now() + 60'000 * kMs, WaitFor::key);
  } catch (const ProgramEnd& end) {
    ended = !end.after_report;
  }
  // Reached because the exception was caught above: a std::thread destroyed while still joinable
  // would terminate the program.
  ender.join();
  EXPECT_TRUE(ended);
}

// The game between two frames: a clock wait a tick, after it told the
// queue when the frame is due.
class DesktopSleepThrough : public DesktopWaits {
 protected:
  static constexpr int kWaits = 8;
  void SetUp() override {
    // Far enough ahead that a busy machine still starts before the first.
    const Nanoseconds start = keys.now() + 200 * kMs;
    // Deadlines 200, 250 and so on to 550 ms from now.
    for (int i = 0; i < kWaits; ++i) deadlines[i] = start + i * 50 * kMs;
  }
  // The game's wait i; whether it ended early (a key).
  bool wait(int i) {
    // Told the last deadline before each wait, the queue may sleep through to it in one go and
    // answer the waits between from the game's own time.
    keys.nothing_due_before(deadlines[kWaits - 1]);
    keys.wait(deadlines[i], WaitFor::clock);
    return keys.game_now() < deadlines[i];
  }
  Nanoseconds deadlines[kWaits] = {};
};

// The first wait sleeps until the last deadline; the other seven return at once, each setting the
// game's time to exactly its own deadline although the host's clock is already past it. The pop
// after each wait must not disturb that.
TEST_F(DesktopSleepThrough, ItSleepsOnceAndEachWaitEndsAtItsDeadline) {
  const WaitStats before = keys.wait_stats();
  for (int i = 0; i < kWaits; ++i) {
    EXPECT_FALSE(wait(i));
    EXPECT_EQ(keys.game_now(), deadlines[i]) << "wait " << i;
    EXPECT_EQ(keys.pop(), std::nullopt);
  }
  EXPECT_GE(keys.now(), deadlines[kWaits - 1]);
  const WaitStats after = keys.wait_stats();
  EXPECT_EQ(after.all_sleeps() - before.all_sleeps(), 1);
  EXPECT_EQ(after.caught_up - before.caught_up, kWaits - 1);
  // Caught up: the next wait is a real one, and the game's time the host's.
  const Nanoseconds next = keys.now() + 5 * kMs;
  keys.wait(next, WaitFor::clock);
  EXPECT_EQ(keys.wait_stats().all_sleeps() - after.all_sleeps(), 1);
  // Read before the host's time below, or that comparison could fail without cause.
  const Nanoseconds game = keys.game_now();
  EXPECT_GE(game, next);
  EXPECT_GE(keys.now(), game);
}

TEST_F(DesktopSleepThrough, WhatComesIsMetAtTheWaitItCameIn) {
  struct Case {
    const char* name;
    bool end;  // the forced end instead of a byte
  };
  for (const Case c : {Case{"a byte", false}, Case{"the end", true}}) {
    SCOPED_TRACE(c.name);
    // The deadlines of the round before have passed, so each round sets new ones.
    SetUp();
    const std::uint8_t byte = 0x48;
    // These bracket the sending: it happened after the first, read just before it, and before the
    // second, read just after. The checks on the met wait hold however late the sender ran.
    Nanoseconds sent_after = 0, sent_before = 0;
    std::thread sender([&] {
      // Sent on purpose 20 ms after the fourth deadline, inside the sleep.
      std::this_thread::sleep_for(std::chrono::nanoseconds(deadlines[3] + 20 * kMs - keys.now()));
      sent_after = keys.now();
      if (c.end) {
        keys.end_game();
      } else {
        keys.push({&byte, 1});
      }
      sent_before = keys.now();
    });
    int met = -1;  // the wait that met it
    for (int i = 0; i < kWaits && met < 0; ++i) {
      bool early = false, thrown = false;
      try {
        early = wait(i);
      } catch (const ProgramEnd&) {
        thrown = true;
      }
      // No pop after a throw: the thrown end is itself what was met.
      const std::optional<std::uint8_t> got = thrown ? std::nullopt : keys.pop();
      if (thrown || got) {
        EXPECT_EQ(thrown, c.end);
        // A byte ends its wait early. The end throws out of wait, so early keeps its false.
        EXPECT_EQ(early, !c.end && got == byte);
        met = i;
      } else {
        // Waits due before the sending must look as if nothing had come. With the sending 20 ms
        // after the fourth deadline, that is normally the first four, and the fifth meets it.
        EXPECT_EQ(keys.game_now(), deadlines[i]) << "wait " << i;
      }
    }
    // Also makes the sender's two times readable here, as they are plain variables.
    sender.join();
    ASSERT_GE(met, 1);
    // The wait under way when it came: after the deadline of the one before.
    EXPECT_LE(deadlines[met - 1], sent_before);
    EXPECT_GT(deadlines[met], sent_after);
    if (!c.end) {
      EXPECT_EQ(keys.game_now(), deadlines[met - 1]);  // ended early: the time stays
    }
  }
}

// The byte cuts the sleep short while the game's time is still at the first deadline. The game
// then makes no further wait that would bring it to the byte's time, so the pops alone must get
// there.
TEST_F(DesktopSleepThrough, AGamePollingWithoutWaitsStillGetsWhatCame) {
  const std::uint8_t byte = 0x48;
  std::thread sender([&] {
    // Sent on purpose 20 ms after the third deadline, inside the sleep.
    std::this_thread::sleep_for(std::chrono::nanoseconds(deadlines[2] + 20 * kMs - keys.now()));
    keys.push({&byte, 1});
  });
  EXPECT_FALSE(wait(0));  // woken by the byte, which came in a later wait
  sender.join();
  std::optional<std::uint8_t> got;
  // A limit, so that a byte held back for good fails the test.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!got && std::chrono::steady_clock::now() < limit) got = keys.pop();
  EXPECT_EQ(got, std::optional<std::uint8_t>(byte));
}

TEST_F(DesktopWaits, EndlessPollingSleepsButStillSeesKeysAtOnce) {
  std::thread sender([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the polling goes on a while
    const std::uint8_t byte = 0x19;
    keys.push({&byte, 1});
  });
  std::optional<std::uint8_t> got;
  while (!got) got = keys.pop();
  sender.join();
  EXPECT_EQ(got, std::optional<std::uint8_t>(0x19));
}

// ---- The console ----

TEST(DesktopConsole, ThePromptEndsOnANewWindowKeyOrTheEnd) {
  Console console;
  console.key_in_window();  // typed before the prompt: discarded
  console.discard_typed_keys();
  std::atomic<bool> pressed{false};
  std::thread presser([&] {
    // Time for a prompt that took the old key to have ended already.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Set before the key is sent, so a prompt that returns while this is false was ended by
    // something else.
    pressed = true;
    console.key_in_window();
  });
  console.read_key();
  EXPECT_TRUE(pressed.load()) << "the key typed before the prompt ended it";
  presser.join();

  // After the end, every prompt returns at once.
  console.end_wait();
  // Two prompts, because the end must last and not be used up by the first.
  for (int prompt = 0; prompt < 2; ++prompt) {
    // Read on another thread so that a stuck prompt can be reported. The future's destructor waits
    // for that thread, which is why a key is sent below when it has not returned.
    auto read = std::async(std::launch::async, [&] { console.read_key(); });
    const bool returned = read.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    EXPECT_TRUE(returned) << "prompt " << prompt << " still waits after the end";
    if (!returned) console.key_in_window();  // let it go, so the test ends
  }
}

// ---- Options ----

TEST(DesktopCommandLine, OptionsChooseOnlyThePresentation) {
  struct Case {
    std::vector<std::string_view> arguments;
    CommandLine::Action action;
    bool fullscreen, sharp, mute;
  };
  using A = CommandLine::Action;
  // Options read before --version are kept. --data needs a value, joined by = or as the next
  // argument, and an empty one is refused; --mute takes none, and a bare word is no option.
  const std::vector<Case> cases = {
      {{}, A::play, false, false, false},
      {{"--fullscreen", "--sharp", "--mute"}, A::play, true, true, true},
      {{"--mute"}, A::play, false, false, true},
      {{"--help"}, A::help, false, false, false},
      {{"--sharp", "--version"}, A::version, false, true, false},
      {{"--data"}, A::refuse, false, false, false},
      {{"--data="}, A::refuse, false, false, false},
      {{"--data", "d", "--mute"}, A::play, false, false, true},
      {{"--data=d"}, A::play, false, false, false},
      {{"--mute=yes"}, A::refuse, false, false, false},
      {{"somewhere"}, A::refuse, false, false, false},
  };
  for (const Case& c : cases) {
    const CommandLine line = parse_command_line(c.arguments);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.options.fullscreen, c.fullscreen);
    EXPECT_EQ(line.options.sharp, c.sharp);
    EXPECT_EQ(line.options.mute, c.mute);
  }
  EXPECT_THAT(parse_command_line({"--data"}).problem,
              ::testing::HasSubstr("--data needs a directory"));
  EXPECT_THAT(parse_command_line({"--speed"}).problem, ::testing::HasSubstr("'--speed'"));
  EXPECT_EQ(parse_command_line({"--data", "d"}).data_dir, std::filesystem::path("d"));
  EXPECT_EQ(parse_command_line({"--data=d"}).data_dir, std::filesystem::path("d"));
  EXPECT_FALSE(parse_command_line({}).data_dir) << "chosen at start, not the working directory";
}

}  // namespace
}  // namespace velota
