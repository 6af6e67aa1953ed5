// victory_outro: the closing picture in the 320x200 mode, its colours, "press
// space", and the end of the program.
#include "game/code_places.h"
#include "game/game.h"

namespace velota {

using namespace tuning;

namespace {
constexpr int kOutroMode = 13;
constexpr std::string_view kOutroPicture = "outro.bas";
constexpr std::uint16_t kFrameBufferSegment = 0xA000;
constexpr std::string_view kOutroColours = "pal";
constexpr int kColourEntries = 256;
constexpr int kPromptRow = 25, kPromptColumn = 1;
constexpr std::string_view kPrompt = "press space";
}  // namespace

// Called from taxi_burnt and never returns, so shot_hits does not get to free the slot or add the
// last taxi's points. A TrappedFailure thrown in here unwinds to main_program, which goes on to
// exit_sequence.
void Game::victory_outro() {
  PlaceScope place(services_.failures, places::victory_outro);
  Display& display = services_.display;
  InputFiles& files = services_.files;
  display.set_screen_mode(kOutroMode);
  files.load_memory_image(kOutroPicture, kFrameBufferSegment, 0, display);
  files.open_input_file(kOutroColours);  // the closing picture's colours
  for (int entry = 0; entry < kColourEntries; ++entry) {
    // Three separate statements fix the order of the reads as red, green, blue; as arguments of
    // one call their order would be unspecified. The loop takes 256 * 3 = 768 integers.
    const std::int16_t red = files.read_integer();
    const std::int16_t green = files.read_integer();
    const std::int16_t blue = files.read_integer();
    display.set_dac_colour(entry, red, green, blue);
  }
  files.close_input_file();
  services_.text.locate(kPromptRow, kPromptColumn);
  services_.text.print_text(kPrompt, false);
  wait_for_space();
  // end_program bypasses exit_sequence, so the key handler has to be removed here, and only after
  // the wait for Space.
  key_state(kRemoveKeyHandler);
  Failures::end_program(EndReason::won);
}

}  // namespace velota
