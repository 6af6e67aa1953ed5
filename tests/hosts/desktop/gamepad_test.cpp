// Gamepads: the pad's controls as the game's keys, the keyboard and pads
// holding keys together, and a pad through the whole key path to the game:
// SDL's virtual joystick as a standard game controller, in-process on SDL's
// dummy drivers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "hosts/common/gamepad_keys.h"
#include "hosts/common/held_keys.h"
#include "hosts/desktop/settings_file.h"
#include "tests/hosts/desktop/play.h"

namespace velota {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Change = GamepadKeys::Change;
// Nanoseconds in a millisecond: the pad is handed its time in nanoseconds, so 300 * kMs stands for
// 300'000'000.
constexpr Nanoseconds kMs = 1'000'000;

// ---- The controls as keys ----

struct Input {
  // The kind decides which other fields count: a press or release reads button and at, a stick
  // reads axis and value, a tick reads only at. The rest keep their defaults.
  enum Kind { press, release, stick, tick } kind;
  PadButton button = PadButton::other;
  PadAxis axis = PadAxis::other;
  int value = 0;
  Nanoseconds at = 0;
};
Input press(PadButton b, Nanoseconds at = 0) { return {Input::press, b, PadAxis::other, 0, at}; }
Input release(PadButton b, Nanoseconds at = 0) {
  return {Input::release, b, PadAxis::other, 0, at};
}
// A stick carries no time of its own; the loop below passes 0 to axis() as well.
Input stick(PadAxis a, int v) { return {Input::stick, PadButton::other, a, v, 0}; }
Input tick(Nanoseconds at) { return {Input::tick, PadButton::other, PadAxis::other, 0, at}; }

// One run of inputs on a fresh pad, and everything that must come out of it. An empty list of
// changes is a claim too: no key may move.
struct PadCase {
  const char* name;
  std::vector<Input> inputs;
  std::vector<Change> changes;  // all of them, in order
  bool quit;
};

TEST(DesktopGamepad, TheControlsHoldTheGamesKeys) {
  const Key up = Key::up, left = Key::left, right = Key::right, space = Key::space,
            alt = Key::left_alt, p = Key::p;
  // The dead zone is pinned from both sides: 15999 gives nothing, -16000 holds Left. One reading
  // can also cross from side to side: from -16000 to 32767 it lets Left go before it presses
  // Right, so the two are never down together. Up is the negative end of left_y.
  const std::vector<PadCase> cases = {
      {"the d-pad walks and jumps",
       {press(PadButton::left), press(PadButton::up), release(PadButton::left),
        press(PadButton::right), release(PadButton::up), release(PadButton::right)},
       {{left, true}, {up, true}, {left, false}, {right, true}, {up, false}, {right, false}},
       false},
      {"the d-pad's down does nothing", {press(PadButton::down)}, {}, false},
      {"the south button jumps and is Space",
       {press(PadButton::south), release(PadButton::south)},
       {{up, true}, {space, true}, {up, false}, {space, false}},
       false},
      {"the west and the east button throw, together one key",
       {press(PadButton::west), press(PadButton::east), release(PadButton::west),
        release(PadButton::east)},
       {{alt, true}, {alt, false}},
       false},
      {"north does nothing", {press(PadButton::north)}, {}, false},
      {"Start is P",
       {press(PadButton::start), release(PadButton::start)},
       {{p, true}, {p, false}},
       false},
      {"the stick within its dead zone stands for nothing",
       {stick(PadAxis::left_x, 15999), stick(PadAxis::left_x, -15999),
        stick(PadAxis::left_y, -15999), stick(PadAxis::left_y, 32767)},
       {},
       false},
      {"the stick past its dead zone walks and jumps, and down does nothing",
       {stick(PadAxis::left_x, -16000), stick(PadAxis::left_x, 32767), stick(PadAxis::left_x, 0),
        stick(PadAxis::left_y, -32768), stick(PadAxis::left_y, 0)},
       {{left, true}, {left, false}, {right, true}, {right, false}, {up, true}, {up, false}},
       false},
      {"the stick and the d-pad hold the same key once",
       {stick(PadAxis::left_x, 30000), press(PadButton::right), stick(PadAxis::left_x, 0),
        release(PadButton::right)},
       {{right, true}, {right, false}},
       false},
      {"the other stick does nothing", {stick(PadAxis::other, 32767)}, {}, false},
      {"Back alone, let go in time, does nothing",
       {press(PadButton::back, 0), tick(999 * kMs), release(PadButton::back, 999 * kMs),
        tick(5000 * kMs)},
       {},
       false},
      {"Back held for a second quits", {press(PadButton::back, 0), tick(1000 * kMs)}, {}, true},
      {"Back and Start together quit, and Start does not pause",
       {press(PadButton::back, 0), press(PadButton::start, 10 * kMs)},
       {},
       true},
      {"Start first, then Back: P goes up and the game ends",
       {press(PadButton::start, 0), press(PadButton::back, 10 * kMs)},
       {{p, true}, {p, false}},
       true},
  };
  for (const PadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new pad for each case, so a button a case leaves down (Back in the quitting ones) cannot
    // leak into the next.
    GamepadKeys pad;
    std::vector<Change> changes;
    int quits = 0;
    for (const Input& in : c.inputs) {
      // Starts empty for each input, and just one of the four lines below fills it, as kind has
      // one value.
      GamepadKeys::Output out;
      if (in.kind == Input::press) out = pad.button(in.button, true, in.at);
      if (in.kind == Input::release) out = pad.button(in.button, false, in.at);
      if (in.kind == Input::stick) out = pad.axis(in.axis, in.value, 0);
      if (in.kind == Input::tick) out = pad.tick(in.at);
      changes.insert(changes.end(), out.changes.begin(), out.changes.end());
      // Counted, not just noted, so that a pad asking again on a later input of the same act would
      // fail the case.
      quits += out.quit ? 1 : 0;
    }
    EXPECT_EQ(changes, c.changes);
    EXPECT_EQ(quits, c.quit ? 1 : 0) << "a quit is asked for once";
  }
}

// Back goes down at 300 ms, so its second is up at 1300 ms: next_tick() names that moment, a tick
// at 1299 ms does nothing and the one at 1300 ms quits. With nothing to wait for, next_tick() is
// empty.
TEST(DesktopGamepad, BackHeldIsTickedForAtItsSecond) {
  GamepadKeys pad;
  EXPECT_EQ(pad.next_tick(), std::nullopt);
  pad.button(PadButton::back, true, 300 * kMs);
  EXPECT_EQ(pad.next_tick(), 1300 * kMs);
  EXPECT_FALSE(pad.tick(1299 * kMs).quit);
  EXPECT_TRUE(pad.tick(1300 * kMs).quit);
  // Back is still down here; having asked, the pad must drop its deadline, or its caller would go
  // on ticking for a quit already given.
  EXPECT_EQ(pad.next_tick(), std::nullopt) << "asked once";
  pad.button(PadButton::back, false, 2000 * kMs);
  EXPECT_EQ(pad.next_tick(), std::nullopt);
}

// The same deliberate act with the buttons the player gave quit and pause.
TEST(DesktopGamepad, QuitAndPauseGoWithTheirButtons) {
  // Only quit and pause are changed; the map goes to the pad when it is made.
  KeyMap map;
  map.set_buttons(Action::quit, {PadButton::north});
  map.set_buttons(Action::pause, {PadButton::right_shoulder});
  GamepadKeys pad(map);
  // Back and Start stay down for the rest of the test. They stand for nothing in this map, so they
  // must not add to the quits and pauses checked further on.
  EXPECT_THAT(pad.button(PadButton::back, true, 0).changes, IsEmpty());
  EXPECT_EQ(pad.next_tick(), std::nullopt) << "Back quits no more";
  EXPECT_THAT(pad.button(PadButton::start, true, 0).changes, IsEmpty()) << "nor Start pauses";
  EXPECT_THAT(pad.button(PadButton::right_shoulder, true, 0).changes,
              ElementsAre(Change{Key::p, true}));
  EXPECT_THAT(pad.button(PadButton::right_shoulder, false, 0).changes,
              ElementsAre(Change{Key::p, false}));
  pad.button(PadButton::north, true, 300 * kMs);
  EXPECT_EQ(pad.next_tick(), 1300 * kMs);
  EXPECT_TRUE(pad.tick(1300 * kMs).quit);
  pad.button(PadButton::north, false, 1400 * kMs);
  // North was let go at 1400 ms, so this is a new hold, free to quit again. The shoulder follows
  // 100 ms later, well short of a second: the quit can only come from the two buttons together.
  pad.button(PadButton::north, true, 2000 * kMs);
  const GamepadKeys::Output both = pad.button(PadButton::right_shoulder, true, 2100 * kMs);
  EXPECT_TRUE(both.quit);
  EXPECT_THAT(both.changes, IsEmpty()) << "no pause while quitting";
}

TEST(DesktopGamepad, LettingGoOfEverythingAndMovingAgain) {
  GamepadKeys pad;
  pad.button(PadButton::south, true, 0);
  pad.axis(PadAxis::left_x, -30000, 0);
  // South holds two keys, Up and Space, and the stick one, so three releases come. The second call
  // gives none, as nothing is held any more.
  EXPECT_THAT(pad.release_all(), ElementsAre(Change{Key::up, false}, Change{Key::space, false},
                                             Change{Key::left, false}));
  EXPECT_THAT(pad.release_all(), IsEmpty());
  // The very reading given before presses Left anew, so release_all() must also forget what the
  // stick held, not just report the releases.
  EXPECT_THAT(pad.axis(PadAxis::left_x, -30000, 0).changes, ElementsAre(Change{Key::left, true}))
      << "the stick held on counts once it moves";
}

// HeldKeys answers with the bytes for the game, in the PC keyboard's scan codes: a release is the
// press with its high bit set (0x4D gives 0xCD, 0x38 gives 0xB8), and Right has 0xE0 before both.
// An empty answer means the key's state did not change for the game. A call without a source
// number speaks for the keyboard.
TEST(DesktopGamepad, AKeyHeldByTwoGoesUpWithTheLast) {
  HeldKeys held;
  EXPECT_THAT(held.press(Key::right), ElementsAre(0xE0, 0x4D));
  EXPECT_THAT(held.press(Key::right, 1), IsEmpty()) << "the pad: already down";
  EXPECT_THAT(held.release(Key::right), IsEmpty()) << "the pad still holds it";
  EXPECT_THAT(held.release(Key::right, 1), ElementsAre(0xE0, 0xCD));
  EXPECT_THAT(held.press(Key::left_alt, 2), ElementsAre(0x38));
  EXPECT_THAT(held.press(Key::left_alt, 3), IsEmpty());
  // Letting go of a whole source follows the same rule as letting go of one key: bytes come only
  // for keys no other source holds.
  EXPECT_THAT(held.release_source(2), IsEmpty()) << "pad 3 holds Alt";
  EXPECT_THAT(held.release_source(3), ElementsAre(0xB8));
  EXPECT_THAT(held.press(Key::p, 1), ElementsAre(0x19));
  EXPECT_THAT(held.press(Key::space), ElementsAre(0x39));
  // P is held by source 1 and Space by the keyboard; both go up, whoever holds them.
  EXPECT_THAT(held.release_all(), ElementsAre(0x99, 0xB9));
  EXPECT_THAT(held.press(Key::up, HeldKeys::kMaxSource + 1), IsEmpty()) << "no such source";
}

// ---- A pad through the key path ----

// A standard game controller as SDL's virtual joystick, plugged in for the
// object's life.
class VirtualPad {
 public:
  VirtualPad() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    // As many axes and buttons as SDL's controller enums have, so button() and axis() can use the
    // enum values directly as the joystick's indices.
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Velota test pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    // If attaching or opening fails, joystick_ stays null. The constructor reports nothing itself,
    // so ask plugged() before using the pad.
    if (index >= 0) joystick_ = SDL_JoystickOpen(index);
  }
  ~VirtualPad() { unplug(); }
  bool plugged() const { return joystick_ != nullptr; }
  // Whether the game's machine has opened it as a game controller (it does
  // so when SDL reports the pad, on its own thread).
  bool opened_by_machine() const {
    // SDL_GameControllerFromInstanceID only finds a controller that is already open and opens
    // none, so the answer is about the machine and not about this call.
    return joystick_ != nullptr &&
           SDL_GameControllerFromInstanceID(SDL_JoystickInstanceID(joystick_)) != nullptr;
  }
  void unplug() {
    // Makes a second call harmless: a test may unplug the pad itself, and the destructor calls
    // this again.
    if (!joystick_) return;
    // Read before the close, after which the pointer is no longer valid. Detaching needs a device
    // index, and those shift as devices come and go, so the loop finds the current one by this
    // lasting id.
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }
  }
  void button(SDL_GameControllerButton b, bool down) {
    SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0);
  }
  void axis(SDL_GameControllerAxis a, Sint16 value) {
    SDL_JoystickSetVirtualAxis(joystick_, a, value);
  }
  // Held as briefly as a quick thumb: 30 ms.
  void tap(SDL_GameControllerButton b) {
    // Nothing here waits for the game, so this one suits Back, which sends no key. The free tap()
    // below waits for key bytes and would wait in vain.
    button(b, true);
    std::this_thread::sleep_for(30ms);
    button(b, false);
  }

 private:
  SDL_Joystick* joystick_ = nullptr;
};

constexpr int kTaps = 5;

// A quick thumb's press of a button that sends a key: 30 ms, and held on
// until the game has taken the key. SDL reads a virtual pad's buttons as
// states when it pumps its events, so a press let go before its next look
// (a busy machine) would never have happened.
void tap(VirtualPad& pad, testing::Watcher& watcher, SDL_GameControllerButton b) {
  // Read before the press: read after it, the count might already hold the key's bytes, and the
  // wait would look for more.
  const int taken = watcher.bytes_taken();
  pad.button(b, true);
  std::this_thread::sleep_for(30ms);
  // An EXPECT, so that the button is let go below even when the game never took the key.
  EXPECT_TRUE(watcher.wait_until([&] { return watcher.bytes_taken() > taken; })) << "pressed";
  pad.button(b, false);
}

// The pad is plugged in while the game runs: it must be found as SDL
// reports it, and events come whether or not the dummy window has focus.
void play_with_pad(const std::function<void(VirtualPad&, testing::Watcher&)>& drive,
                   const DesktopOptions& options = {}) {
  // Set before play() starts the machine, so that it is in place when SDL begins to read the pad.
  testing::set_environment("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1");
  testing::play(
      [&](SdlMachine& machine, testing::Watcher& watcher) {
        // A frame shows that the game is running, so the pad truly arrives in mid-game.
        ASSERT_TRUE(watcher.wait_frames(1));
        VirtualPad pad;
        ASSERT_TRUE(pad.plugged()) << SDL_GetError();
        // Looks every 10 ms, 1000 times at most: about ten seconds before giving up.
        for (int i = 0; i < 1000 && !pad.opened_by_machine(); ++i)
          std::this_thread::sleep_for(10ms);
        ASSERT_TRUE(pad.opened_by_machine());
        // A press of Right reaches the game.
        pad.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
        // Right is two bytes down and two up, hence 2 and then 4. Waiting for the release as well
        // means drive starts with no key held and no bytes of this check still to come.
        ASSERT_TRUE(watcher.wait_until([&] { return watcher.bytes_taken() >= 2; }));
        pad.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
        ASSERT_TRUE(watcher.wait_until([&] { return watcher.bytes_taken() >= 4; }));
        (void)machine;
        // The pad is a local of this lambda, so it stays plugged in for all of drive and is
        // unplugged on return, also when an ASSERT above returns early.
        drive(pad, watcher);
      },
      "dummy", options);
}

TEST(DesktopGamepad, SouthJumpsWestAndEastThrowStartPausesAndResumes) {
  play_with_pad([](VirtualPad& pad, testing::Watcher& watcher) {
    const int jumps = watcher.jumps();
    // Each round begins on a frame with jump_phase 0, so the tap does not fall into the jump
    // before it. The exact total then shows one jump for each press.
    for (int i = 1; i <= kTaps; ++i) {
      SCOPED_TRACE(i);
      ASSERT_TRUE(
          watcher.wait_until([&] { return watcher.frames_locked().back().jump_phase == 0; }));
      tap(pad, watcher, SDL_CONTROLLER_BUTTON_A);
      ASSERT_TRUE(watcher.wait_until([&] { return watcher.jumps() == jumps + i; })) << "jumped";
      ASSERT_TRUE(watcher.wait_frames(4));
    }
    for (int i = 1; i <= kTaps; ++i) {
      SCOPED_TRACE(i);
      // Odd rounds press B and even ones X: of five taps B gets three and X two. The total is
      // compared with i itself, as nothing has thrown before.
      tap(pad, watcher, i % 2 == 0 ? SDL_CONTROLLER_BUTTON_X : SDL_CONTROLLER_BUTTON_B);
      ASSERT_TRUE(watcher.wait_until([&] { return watcher.throws() == i; })) << "thrown";
      ASSERT_TRUE(watcher.wait_frames(7));
    }
    for (std::size_t i = 1; i <= 2; ++i) {
      SCOPED_TRACE(i);
      tap(pad, watcher, SDL_CONTROLLER_BUTTON_START);
      ASSERT_TRUE(watcher.wait_until([&] { return watcher.pauses() == i; })) << "paused";
      // Taken once the pause is seen. A frame with a higher number after the second Start is the
      // proof that the game runs again.
      const int paused_frame = watcher.current_frame();
      tap(pad, watcher, SDL_CONTROLLER_BUTTON_START);
      ASSERT_TRUE(watcher.wait_until([&] {
        return watcher.frames_locked().back().frame > paused_frame;
      })) << "resumed";
    }
  });
}

// The settings file's pad.jump = b: B jumps and throws no more, and A,
// which jump lost, no longer jumps.
TEST(DesktopGamepad, AButtonGivenToJumpJumps) {
  Choices choices;
  // The warning is expected: b was throw's button by default, and a button given to one of these
  // actions leaves the other.
  ASSERT_THAT(apply_settings("pad.jump = b", "velota.conf", nullptr, choices),
              ElementsAre(HasSubstr("b moves from throw to jump")));
  play_with_pad(
      [](VirtualPad& pad, testing::Watcher& watcher) {
        for (int i = 1; i <= 2; ++i) {
          SCOPED_TRACE(i);
          ASSERT_TRUE(
              watcher.wait_until([&] { return watcher.frames_locked().back().jump_phase == 0; }));
          tap(pad, watcher, SDL_CONTROLLER_BUTTON_B);
          ASSERT_TRUE(watcher.wait_until([&] { return watcher.jumps() == i; })) << "jumped";
          ASSERT_TRUE(watcher.wait_frames(4));
        }
        // B was pressed twice by now, so a throw left on it would show.
        EXPECT_EQ(watcher.throws(), 0);
        tap(pad, watcher, SDL_CONTROLLER_BUTTON_A);  // still Space: the game takes it
        // No event marks a jump that does not come, so the game gets the same four frames as after
        // each real jump before the count is read.
        ASSERT_TRUE(watcher.wait_frames(4));
        EXPECT_EQ(watcher.jumps(), 2);
      },
      choices.options);
}

TEST(DesktopGamepad, TheStickWalksPastItsDeadZone) {
  play_with_pad([](VirtualPad& pad, testing::Watcher& watcher) {
    // play_with_pad() has already sent the game a press and a release of Right, so bytes are
    // counted from here.
    const int taken = watcher.bytes_taken();
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 10000);  // resting thumb
    // Silence cannot be waited for; two frames give a wrong key time to arrive.
    ASSERT_TRUE(watcher.wait_frames(2));
    EXPECT_EQ(watcher.bytes_taken(), taken);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    // Exactly two more bytes, the press of Right; centring the stick below brings the two of its
    // release.
    ASSERT_TRUE(watcher.wait_until([&] { return watcher.bytes_taken() == taken + 2; }));
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    ASSERT_TRUE(watcher.wait_until([&] { return watcher.bytes_taken() == taken + 4; }));
  });
}

TEST(DesktopGamepad, APadUnpluggedLetsGoOfItsKeys) {
  play_with_pad([](VirtualPad& pad, testing::Watcher& watcher) {
    const int taken = watcher.bytes_taken();
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    ASSERT_TRUE(watcher.wait_until([&] { return watcher.bytes_taken() == taken + 2; }));
    // The button is still down as the pad goes, and nothing sets it to up: the two further bytes
    // must come from the machine letting go for the lost pad.
    pad.unplug();
    ASSERT_TRUE(watcher.wait_until([&] { return watcher.bytes_taken() == taken + 4; }))
        << "Left's release";
  });
}

// Quitting: a short press of Back does nothing; Back and Start together, or
// Back held for a second, end the game as closing the window does.
TEST(DesktopGamepad, QuittingTakesADeliberateAct) {
  // Quitting ends the game, so each way of doing it gets a game and a pad of its own.
  for (const bool with_start : {true, false}) {
    SCOPED_TRACE(with_start ? "Back and Start" : "Back held");
    play_with_pad([&](VirtualPad& pad, testing::Watcher& watcher) {
      pad.tap(SDL_CONTROLLER_BUTTON_BACK);
      ASSERT_TRUE(watcher.wait_frames(3)) << "still playing";
      // Left down to the end: without Start the hold itself has to last out its second.
      pad.button(SDL_CONTROLLER_BUTTON_BACK, true);
      if (with_start) pad.button(SDL_CONTROLLER_BUTTON_START, true);
      // The game ends: no frame comes any more, and play() sees run() end.
      ASSERT_TRUE(watcher.wait_until([&] { return watcher.ended(); }));
      // Start came while Back was down, so it must count towards quitting and not send P.
      EXPECT_EQ(watcher.pauses(), 0u) << "Start did not pause";
    });
  }
}

}  // namespace
}  // namespace velota
