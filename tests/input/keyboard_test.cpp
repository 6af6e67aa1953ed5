/*
 * Drives the keyboard code with raw scan code bytes on a simulated machine and checks what the
 * game would see through key_state. That one call has two roles: -1 installs the interrupt handler
 * and -2 removes it, while other arguments ask for a key's entry. Bytes go to the handler's table
 * while it is installed and to the system otherwise, so most tests install first, send bytes, then
 * read. The handler's code block and the interrupt vector are checked too, byte by byte. The last
 * group runs wait_for_space against a virtual clock, so no real time passes.
 */
#include "input/keyboard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "hosts/sim/sim_machine.h"
#include "input/scancodes.h"
#include "platform/failure.h"

namespace velota {
namespace {

using Bytes = std::vector<std::uint8_t>;

// What the keyboard vector must hold while the handler is in: the segment of the code block and
// the interrupt routine's offset in it, not the offset of the install or remove entry.
constexpr FarAddress kHandlerVector{kHandlerCodeSegment, kInterruptEntry};

// The members are built in the order they are declared, and each later one takes the earlier ones
// as arguments, so the machine must stay first and the keyboard last.
class KeyboardTest : public testing::Test {
 protected:
  void send(const Bytes& bytes) { machine_.send_keyboard_bytes(bytes); }
  void press(Key key) { send(set1_bytes(key, true)); }
  void release(Key key) { send(set1_bytes(key, false)); }
  // A failed ASSERT in a helper leaves only the helper; the calling test would still go on.
  void install() { ASSERT_EQ(keyboard_.key_state(-1), 0); }
  // Reads the table itself, past key_state's range rule, which is how entry 0 can be seen at all.
  // It makes no key_state call, so tests make one between sending bytes and looking here.
  std::int16_t entry(std::size_t code) const { return keyboard_.table()[code]; }

  SimMachine machine_;
  Failures failures_{machine_};
  Keyboard keyboard_{machine_, failures_};
};

// --- Creation and the argument rules -------------------------------------

TEST_F(KeyboardTest, NothingExistsBeforeTheFirstCall) {
  EXPECT_FALSE(keyboard_.handler_code_built());
  EXPECT_FALSE(keyboard_.handler_installed());
  EXPECT_TRUE(keyboard_.code_block().empty());
  EXPECT_EQ(keyboard_.keyboard_vector(), kSystemKeyboardVector);
}

// Building and installing are separate steps: any first call builds the block, but only -1 touches
// the vector.
TEST_F(KeyboardTest, AFirstCallWithAKeyCodeBuildsButInstallsNothing) {
  EXPECT_EQ(keyboard_.key_state(57), 0);
  EXPECT_TRUE(keyboard_.handler_code_built());
  EXPECT_FALSE(keyboard_.handler_installed());
  EXPECT_EQ(keyboard_.code_block().size(), kHandlerCodeBytes);
  EXPECT_EQ(keyboard_.keyboard_vector(), kSystemKeyboardVector);
  for (std::int16_t value : keyboard_.table()) EXPECT_EQ(value, 0);
}

TEST_F(KeyboardTest, AFirstCallWithMinusTwoBuildsAndRemovesNothing) {
  EXPECT_EQ(keyboard_.key_state(-2), 0);
  EXPECT_TRUE(keyboard_.handler_code_built());
  EXPECT_FALSE(keyboard_.handler_installed());
  EXPECT_EQ(keyboard_.keyboard_vector(), kSystemKeyboardVector);
  // Nothing was saved, so nothing is copied back.
  for (std::size_t i = kSavedVectorAt; i < kSavedVectorAt + 4u; ++i) {
    // Zeros in the save area show that the removal found no handler to take out; copying them back
    // would have left the vector at 0:0.
    EXPECT_EQ(keyboard_.code_block()[i], 0) << i;
  }
}

// -1 and -2 are the only negative codes with a meaning; the extremes of the 16-bit range are tried
// so that no code is used as a table index unchecked.
TEST_F(KeyboardTest, CodesOutsideOneTo128YieldZeroEvenWhenEntryZeroIsSet) {
  install();
  send({0x00});  // a controller byte 0x00 sets entry 0
  for (std::int16_t code : {0, -3, -4, -32768, 129, 130, 32767}) {
    EXPECT_EQ(keyboard_.key_state(code), 0) << code;
  }
  // Shows that the zeros above came from the range rule and not from an empty table.
  EXPECT_EQ(entry(0), 1);
}

// Code 128 is accepted but has no byte that can set it. A byte's low seven bits pick the entry, so
// 127 is the highest reached: 0x80 is a release of entry 0, not a press of 128.
TEST_F(KeyboardTest, Entry128IsNeverWritten) {
  install();
  for (int byte = 0; byte < 256; ++byte) {
    send({static_cast<std::uint8_t>(byte)});
    ASSERT_EQ(keyboard_.key_state(128), 0) << byte;
  }
}

// The result of -1 and -2 carries no key state, even with entries 1 and 2 set. A second -2, with
// the handler already out, answers the same.
TEST_F(KeyboardTest, InstallAndRemoveYieldZeroWhateverIsHeld) {
  install();
  send({0x01, 0x02});
  EXPECT_EQ(keyboard_.key_state(-1), 0);
  EXPECT_EQ(keyboard_.key_state(1), 1);
  EXPECT_EQ(keyboard_.key_state(2), 1);
  EXPECT_EQ(keyboard_.key_state(-2), 0);
  EXPECT_EQ(keyboard_.key_state(-2), 0);
}

// --- The code block -------------------------------------------------------

TEST_F(KeyboardTest, CodeBlockHoldsTheHandlerAsBuilt) {
  keyboard_.key_state(1);
  const std::vector<std::uint8_t>& block = keyboard_.code_block();
  // Must hold before the fixed indexes below are used. A near jump counts from the byte after
  // itself: the first ends at 3, and 3 + 0x1D = 0x20; the second ends at 6, and 6 + 0x3C = 0x42.
  ASSERT_EQ(block.size(), 258u);
  // Near jumps to the install (0x20) and remove (0x42) entries.
  EXPECT_THAT(Bytes(block.begin(), block.begin() + 6),
              testing::ElementsAre(0xE9, 0x1D, 0x00, 0xE9, 0x3C, 0x00));
  for (std::size_t i = 0x06; i < 0x10; ++i) EXPECT_EQ(block[i], 0) << i;
  // The table address, low byte first: segment, then offset.
  EXPECT_THAT(
      Bytes(block.begin() + 0x10, block.begin() + 0x14),
      testing::ElementsAre(kKeyStateTableAddress.segment & 0xFF, kKeyStateTableAddress.segment >> 8,
                           kKeyStateTableAddress.offset & 0xFF, kKeyStateTableAddress.offset >> 8));
  for (std::size_t i = 0x14; i < 0x20; ++i) EXPECT_EQ(block[i], 0) << i;
  // install: push ds; xor ax,ax ... retf.
  EXPECT_THAT(Bytes(block.begin() + 0x20, block.begin() + 0x23),
              testing::ElementsAre(0x1E, 0x31, 0xC0));
  // 0x41 is the byte just before the remove entry, so install must end exactly here or run on into
  // it.
  EXPECT_EQ(block[0x41], 0xCB);
  // remove: push ds ... retf.
  EXPECT_EQ(block[0x42], 0x1E);
  EXPECT_EQ(block[0x55], 0xCB);
  // interrupt routine: sti; pushf ... in al,60h ... popf; iret.
  EXPECT_THAT(Bytes(block.begin() + 0x56, block.begin() + 0x58), testing::ElementsAre(0xFB, 0x9C));
  EXPECT_THAT(Bytes(block.begin() + 0x60, block.begin() + 0x62), testing::ElementsAre(0xE4, 0x60));
  // The routine's last two bytes, 0x98 and 0x99, so the text is 0x9A = 154 bytes long and the rest
  // of the 258 stays zero.
  EXPECT_EQ(block[0x98], 0x9D);
  EXPECT_EQ(block[0x99], 0xCF);
  // The two pairs past the end of the text, and the rest never written.
  EXPECT_EQ(block[154], 0);
  EXPECT_EQ(block[155], 0);
  for (std::size_t i = 0x9A; i < block.size(); ++i) EXPECT_EQ(block[i], 0) << i;
}

TEST_F(KeyboardTest, TheTableAddressIsWrittenHighByteByMasking) {
  // Each half's high byte is (value AND 0xFF00) / 256, so a word whose low
  // byte differs from its high byte shows both halves in their places.
  keyboard_.key_state(1);
  const std::vector<std::uint8_t>& block = keyboard_.code_block();
  // Joins two bytes, low one first. The shift binds tighter than the OR and works on int, hence
  // the cast back to 16 bits.
  const auto word_at = [&](std::size_t at) {
    return static_cast<std::uint16_t>(block[at] | block[at + 1] << 8);
  };
  EXPECT_EQ(word_at(kTableSegmentAt), kKeyStateTableAddress.segment);
  EXPECT_EQ(word_at(kTableOffsetAt), kKeyStateTableAddress.offset);
  // Guards the test's own data: with a half such as 0x1212, swapped bytes would read the same and
  // the checks above would prove nothing.
  EXPECT_NE(kKeyStateTableAddress.segment & 0xFF, kKeyStateTableAddress.segment >> 8);
  EXPECT_NE(kKeyStateTableAddress.offset & 0xFF, kKeyStateTableAddress.offset >> 8);
}

TEST_F(KeyboardTest, TheBlockIsBuiltOnce) {
  keyboard_.key_state(-1);
  // A copy, to compare with the block after later calls. It is taken after the install so that it
  // includes the saved vector; the second install saves the same system vector again, so the bytes
  // must match.
  const Bytes after_install = keyboard_.code_block();
  keyboard_.key_state(-2);
  keyboard_.key_state(-1);
  keyboard_.key_state(5);
  EXPECT_EQ(keyboard_.code_block(), after_install);
}

// --- Installing and removing ---------------------------------------------

TEST_F(KeyboardTest, InstallSavesTheSystemVectorAndPointsAtTheHandler) {
  install();
  EXPECT_TRUE(keyboard_.handler_installed());
  EXPECT_EQ(keyboard_.keyboard_vector(), kHandlerVector);
  // The vector is saved offset first, then segment, as the processor keeps it in its interrupt
  // table. The key table's address in the same block is the other way round.
  const Bytes saved(keyboard_.code_block().begin() + kSavedVectorAt,
                    keyboard_.code_block().begin() + kSavedVectorAt + 4);
  EXPECT_THAT(saved, testing::ElementsAre(
                         kSystemKeyboardVector.offset & 0xFF, kSystemKeyboardVector.offset >> 8,
                         kSystemKeyboardVector.segment & 0xFF, kSystemKeyboardVector.segment >> 8));
}

TEST_F(KeyboardTest, ASecondInstallKeepsTheSavedVector) {
  install();
  install();
  EXPECT_EQ(keyboard_.keyboard_vector(), kHandlerVector);
  EXPECT_EQ(keyboard_.key_state(-2), 0);
  // Had the second install saved the handler's own address, this would still
  // point at the handler.
  EXPECT_EQ(keyboard_.keyboard_vector(), kSystemKeyboardVector);
  EXPECT_FALSE(keyboard_.handler_installed());
}

// Each round must save and restore afresh; a handler that could be installed only once would fail
// in round 1.
TEST_F(KeyboardTest, RemoveAndReinstallCycle) {
  for (int round = 0; round < 3; ++round) {
    install();
    EXPECT_EQ(keyboard_.keyboard_vector(), kHandlerVector) << round;
    keyboard_.key_state(-2);
    EXPECT_EQ(keyboard_.keyboard_vector(), kSystemKeyboardVector) << round;
  }
}

TEST_F(KeyboardTest, GiveBackRemovesTheHandler) {
  install();
  keyboard_.give_back();
  EXPECT_FALSE(keyboard_.handler_installed());
  EXPECT_EQ(keyboard_.keyboard_vector(), kSystemKeyboardVector);
  keyboard_.give_back();  // nothing left to give back
  EXPECT_EQ(keyboard_.keyboard_vector(), kSystemKeyboardVector);
}

// The clean-up must not count as a first call, or it would build a block only to remove nothing.
TEST_F(KeyboardTest, GiveBackBeforeAnyCallBuildsNothing) {
  keyboard_.give_back();
  EXPECT_FALSE(keyboard_.handler_code_built());
}

// --- Decoding, byte by byte ----------------------------------------------

struct DecodeCase {
  // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  Bytes bytes;
  // Only the entries listed are checked; a case says nothing about the others.
  std::vector<std::pair<std::size_t, std::int16_t>> expected;  // entry, value
};

// KeyboardTest is already a Test, so the parameter comes from WithParamInterface; TestWithParam
// would bring in a second Test base.
class DecodeTest : public KeyboardTest, public testing::WithParamInterface<DecodeCase> {};

TEST_P(DecodeTest, EntriesAfterTheBytes) {
  install();
  send(GetParam().bytes);
  keyboard_.key_state(1);
  for (const auto& [code, value] : GetParam().expected) {
    EXPECT_EQ(entry(code), value) << "entry " << code;
  }
}

// A byte below 0x80 sets its entry to 1; from 0x80 up, the low seven bits name the entry to clear.
// So 0xB9 clears 0x39 = 57. The prefixes get no special treatment: 0xE0 clears entry 96 and 0xE1
// clears 97, and the byte after them counts as a plain key.
INSTANTIATE_TEST_SUITE_P(
    Sequences, DecodeTest,
    testing::Values(
        DecodeCase{"press_sets", {0x39}, {{57, 1}}},
        DecodeCase{"release_clears", {0x39, 0xB9}, {{57, 0}}},
        DecodeCase{"cursor_up_press", {0xE0, 0x48}, {{72, 1}, {96, 0}}},
        DecodeCase{"cursor_up_release", {0xE0, 0x48, 0xE0, 0xC8}, {{72, 0}, {96, 0}}},
        DecodeCase{
            "cursor_and_keypad_arrows_share_entries", {0xE0, 0x4B, 0x4D}, {{75, 1}, {77, 1}}},
        DecodeCase{"right_alt_sets_alt", {0xE0, 0x38}, {{56, 1}, {96, 0}}},
        DecodeCase{"either_alt_release_clears", {0x38, 0xE0, 0xB8}, {{56, 0}}},
        DecodeCase{"left_and_right_together", {0xE0, 0x4B, 0xE0, 0x4D}, {{75, 1}, {77, 1}}},
        DecodeCase{"auto_repeat_stays_one", {0x19, 0x19, 0x19}, {{25, 1}}},
        DecodeCase{"auto_repeat_then_release", {0x19, 0x19, 0x99}, {{25, 0}}},
        DecodeCase{"e0_clears_entry_96", {0x60, 0xE0}, {{96, 0}}},
        DecodeCase{"e1_clears_entry_97", {0x61, 0xE1}, {{97, 0}}},
        DecodeCase{"byte_7f_sets_entry_127", {0x7F}, {{127, 1}}},
        DecodeCase{"pause_leaves_nothing_held",
                   {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5},
                   {{29, 0}, {69, 0}, {97, 0}}},
        DecodeCase{"print_screen_holds_its_fake_shift",
                   {0xE0, 0x2A, 0xE0, 0x37},
                   {{42, 1}, {55, 1}, {96, 0}}}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

struct GameKeyCase {
  Key key;
  std::int16_t code;
};

class GameKeyTest : public KeyboardTest, public testing::WithParamInterface<GameKeyCase> {};

TEST_P(GameKeyTest, EachKeyTheGameReadsComesThroughByItsScanCode) {
  install();
  press(GetParam().key);
  EXPECT_EQ(keyboard_.key_state(GetParam().code), 1) << key_name(GetParam().key);
  release(GetParam().key);
  EXPECT_EQ(keyboard_.key_state(GetParam().code), 0) << key_name(GetParam().key);
}

// Several keys share a code because the prefix is lost in decoding: both Alt keys arrive as 0x38 =
// 56, and up and keypad 8 as 0x48 = 72.
INSTANTIATE_TEST_SUITE_P(Keys, GameKeyTest,
                         testing::Values(GameKeyCase{Key::escape, 1}, GameKeyCase{Key::p, 25},
                                         GameKeyCase{Key::left_alt, 56},
                                         GameKeyCase{Key::right_alt, 56},
                                         GameKeyCase{Key::space, 57}, GameKeyCase{Key::up, 72},
                                         GameKeyCase{Key::keypad_8, 72}, GameKeyCase{Key::left, 75},
                                         GameKeyCase{Key::right, 77}));

// Three bytes are sent between two reads, and the last one decides. Had presses been handled
// before releases, the first batch would end at 0.
TEST_F(KeyboardTest, BytesAreDecodedInTheOrderTheyCame) {
  install();
  send({0x39, 0xB9, 0x39});
  EXPECT_EQ(keyboard_.key_state(57), 1);
  send({0xB9, 0x39, 0xB9});
  EXPECT_EQ(keyboard_.key_state(57), 0);
}

// --- Who gets the keys ----------------------------------------------------

TEST_F(KeyboardTest, BytesBeforeTheInstallGoToTheSystem) {
  press(Key::space);
  press(Key::right);
  install();
  EXPECT_EQ(keyboard_.key_state(57), 0);
  EXPECT_EQ(keyboard_.key_state(77), 0);
  // Space is one byte, 0x39, and the right arrow two, 0xE0 0x4D.
  EXPECT_EQ(keyboard_.bytes_to_system(), 3);
}

TEST_F(KeyboardTest, BytesBeforeTheRemovalStillReachTheTable) {
  install();
  press(Key::space);
  // The removal itself must first let the handler have the byte sent before it; the system count
  // of 0 shows it went nowhere else.
  keyboard_.key_state(-2);
  EXPECT_EQ(entry(57), 1);
  EXPECT_EQ(keyboard_.bytes_to_system(), 0);
}

TEST_F(KeyboardTest, WhileRemovedKeysGoToTheSystemAndTheTableKeepsItsState) {
  install();
  press(Key::left);
  EXPECT_EQ(keyboard_.key_state(75), 1);
  keyboard_.key_state(-2);
  release(Key::left);
  press(Key::right);
  EXPECT_EQ(keyboard_.key_state(75), 1);  // released while out: still down here
  EXPECT_EQ(keyboard_.key_state(77), 0);
  // Two bytes for the left release and two for the right press, both with a prefix.
  EXPECT_EQ(keyboard_.bytes_to_system(), 4);
  // Installing does not clear the table, so a stale press outlives it until that key's next
  // release is decoded.
  install();
  EXPECT_EQ(keyboard_.key_state(75), 1);
  press(Key::left);
  release(Key::left);
  EXPECT_EQ(keyboard_.key_state(75), 0);
}

TEST_F(KeyboardTest, AKeyReadWithoutTheHandlerSeesNothing) {
  press(Key::escape);
  EXPECT_EQ(keyboard_.key_state(1), 0);
  EXPECT_EQ(keyboard_.bytes_to_system(), 1);
}

// --- wait_for_space -------------------------------------------------------

// Sends bytes once the virtual clock has passed a given time, as a player
// pressing keys while the game waits.
class TimedKeysMachine : public SimMachine {
 public:
  using SimMachine::SimMachine;
  void at(Nanoseconds when, Bytes bytes) { timed_.emplace_back(when, std::move(bytes)); }
  void wait(Nanoseconds deadline, WaitFor why, int key) override {
    ++waits_;
    SimMachine::wait(deadline, why, key);
    // Runs after the base wait has moved the clock, so a batch arrives at the end of the first
    // wait that reaches its time. Bound by reference, since an emptied batch marks itself as sent
    // and must not go out twice.
    for (auto& [when, bytes] : timed_) {
      if (!bytes.empty() && now() >= when) {
        send_keyboard_bytes(bytes);
        bytes.clear();
      }
    }
  }
  int waits() const { return waits_; }

 private:
  std::vector<std::pair<Nanoseconds, Bytes>> timed_;
  int waits_ = 0;
};

class WaitForSpaceTest : public testing::Test {
 protected:
  static SimMachine::Options options() {
    SimMachine::Options o;
    // Ten seconds of virtual time in nanoseconds, well beyond the 1.2 s of the longest successful
    // wait here, so only a wait that never succeeds should reach it.
    o.max_wait = 10'000'000'000;
    return o;
  }
  TimedKeysMachine machine_{options()};
  Failures failures_{machine_};
  Keyboard keyboard_{machine_, failures_};
};

TEST_F(WaitForSpaceTest, ReturnsAtOnceWhenSpaceIsHeld) {
  // Without the handler the space byte would go to the system and the wait would not see it.
  keyboard_.key_state(-1);
  machine_.send_keyboard_bytes(set1_bytes(Key::space, true));
  keyboard_.wait_for_space();
  EXPECT_EQ(machine_.now(), 0);
  EXPECT_EQ(machine_.waits(), 0);
  EXPECT_EQ(keyboard_.table()[57], 1);  // not waiting for the release
}

TEST_F(WaitForSpaceTest, WaitsWithoutSpinningUntilSpaceGoesDown) {
  keyboard_.key_state(-1);
  machine_.at(300'000'000, set1_bytes(Key::escape, true));
  machine_.at(1'200'000'000, set1_bytes(Key::space, true));
  keyboard_.wait_for_space();
  EXPECT_GE(machine_.now(), 1'200'000'000);
  EXPECT_LT(machine_.now(), 1'300'000'000);
  // About one test every 50 ms of waiting, not a busy loop.
  EXPECT_LE(machine_.waits(), 30);
  // All the time that passed must be booked as waiting for a key, with none under another reason.
  EXPECT_EQ(machine_.waited(WaitFor::key), machine_.now());
  EXPECT_EQ(keyboard_.table()[57], 1);
  EXPECT_EQ(keyboard_.table()[1], 1);  // other keys were decoded along the way
}

TEST_F(WaitForSpaceTest, APressAndReleaseTogetherLeaveSpaceUp) {
  keyboard_.key_state(-1);
  Bytes tap = set1_bytes(Key::space, true);
  // 0xB9 is 0x39 with the top bit set, the release of space. Both bytes arrive in one batch, so
  // the entry is back at 0 when it is next tested and the wait goes on to the press at 500 ms.
  tap.push_back(0xB9);
  machine_.at(100'000'000, tap);
  machine_.at(500'000'000, set1_bytes(Key::space, true));
  keyboard_.wait_for_space();
  EXPECT_GE(machine_.now(), 500'000'000);
}

// The wait has no limit of its own; the machine's exception must pass through it unhandled.
TEST_F(WaitForSpaceTest, ASpaceThatNeverComesEndsInTheMachineGivingUp) {
  keyboard_.key_state(-1);
  EXPECT_THROW(keyboard_.wait_for_space(), SimGaveUp);
}

}  // namespace
}  // namespace velota
