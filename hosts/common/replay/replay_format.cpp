/*
 * Turns a replay into lines of text and back. write_replay puts its records out in a fixed order,
 * from the magic and version to the end record, and parse_replay demands the same order, so a
 * change on one side needs its match on the other. Inputs, checkpoints and field digests are
 * announced by a count before their lines. LineReader hands the lines out once, keeping the number
 * that errors name. Input steps are stored as differences, carried across lines on both sides. A
 * refusal is thrown as ReplayError, and read_replay turns it into nullopt and a message.
 */
#include "hosts/common/replay/replay_format.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "hosts/common/end_name.h"

namespace velota {

namespace {

// What the reader stops at, with why in plain words: it never leaves this
// file (read_replay answers it as a value).
class ReplayError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// 86,400 seconds of 1,000,000,000 ns. A start must lie below it; the lateness of a jump may equal
// it.
constexpr std::int64_t kNsPerDay = 86'400'000'000'000;
// The two line widths shape only what is written: the reader takes lines of other lengths until
// the announced count is reached.
constexpr std::size_t kInputsPerLine = 24;
constexpr std::size_t kChecksPerLine = 64;
constexpr std::size_t kMostProgramText = 64;
constexpr int kFieldCount = 20;

// The keys the game reads get a letter each: upper case for the press,
// lower case for the release; the cursor block's prefix is X.
struct NamedByte {
  std::uint8_t byte;
  char letter;
};
// Searched in both directions, so bytes and letters must each be unique. The letters h, w, j and e
// are taken by the other forms of input, and digits by the step difference.
constexpr std::array<NamedByte, 15> kNamedBytes{{
    {0x01, 'Q'},
    {0x81, 'q'},
    {0x19, 'P'},
    {0x99, 'p'},
    {0x38, 'A'},
    {0xB8, 'a'},
    {0x39, 'S'},
    {0xB9, 's'},
    {0x48, 'U'},
    {0xC8, 'u'},
    {0x4B, 'L'},
    {0xCB, 'l'},
    {0x4D, 'R'},
    {0xCD, 'r'},
    {0xE0, 'X'},
}};

// A host's end is stored as its place in this table, in one digit: closed is 4, gave_up is 5.
// Reordering would change the meaning of replays already written, and an eleventh entry would not
// fit the digit.
constexpr std::array<EndReason, 6> kReasons{EndReason::escape,  EndReason::won,
                                            EndReason::trapped, EndReason::failure,
                                            EndReason::closed,  EndReason::gave_up};

// 'text', built by appending (GCC 12 at -O3 warns falsely on "'" + string).
std::string quoted(std::string_view text) {
  std::string out = "'";
  out += text;
  out += '\'';
  return out;
}

// These 64 characters leave out the space and the line feed, which part words and lines.
bool is_digest_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

int reason_index(EndReason reason) {
  for (std::size_t i = 0; i < kReasons.size(); ++i) {
    if (kReasons[i] == reason) return static_cast<int>(i);
  }
  return 0;
}

void append_input(std::string& out, const ReplayInput& input, std::int64_t delta) {
  // An input at the same step as the one before gets no number: S and s both at step 100, first in
  // the replay, give 100Ss. The inputs must come in step order, for a negative difference would be
  // left out too.
  if (delta > 0) out += std::to_string(delta);
  switch (input.kind) {
    case ReplayInput::Kind::byte: {
      for (const NamedByte& named : kNamedBytes) {
        if (named.byte == input.byte) {
          out += named.letter;
          return;
        }
      }
      // Always two digits, so the reader needs no end mark: 0x1E, which has no letter, becomes
      // h1e.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02x", input.byte);
      out += 'h';
      out += hex;
      return;
    }
    case ReplayInput::Kind::early:
      out += 'w';
      return;
    case ReplayInput::Kind::jump:
      // The full stop parts the lateness from the next input's step: 5j1500.3Q is a jump late by
      // 1500, then a Q three steps on.
      out += 'j' + std::to_string(input.late) + '.';
      return;
    case ReplayInput::Kind::host_end:
      out += 'e';
      // For example e40 is closed, not thrown, and e51 is gave_up, thrown.
      out += static_cast<char>('0' + reason_index(input.reason));
      out += input.thrown ? '1' : '0';
      return;
  }
}

// Reads a text line by line and says plainly where it is wrong.
class LineReader {
 public:
  // Keeps only a view: the text must outlive the reader and the lines it hands out.
  explicit LineReader(std::string_view text) : text_(text) {}

  bool at_end() const { return at_ >= text_.size(); }
  int line_number() const { return line_; }

  std::string_view next(std::string_view what) {
    if (at_end()) {
      throw ReplayError("the replay is truncated: it ends at line " + std::to_string(line_) +
                        ", before its " + std::string(what));
    }
    const std::size_t end = text_.find('\n', at_);
    if (end == std::string_view::npos) {
      throw ReplayError("the replay is truncated: its last line (" + std::to_string(line_ + 1) +
                        ") has no line end");
    }
    const std::string_view line = text_.substr(at_, end - at_);
    at_ = end + 1;
    // Counted before the line is returned, so that garbled names the line being parsed.
    ++line_;
    return line;
  }

  [[noreturn]] void garbled(const std::string& why) const {
    throw ReplayError("the replay is garbled at line " + std::to_string(line_) + ": " + why);
  }

  // The value after "word " on the next line.
  std::string_view field(std::string_view word) {
    const std::string_view line = next(quoted(word) + " line");
    // At least one character must follow the space. So each accepted i or c line adds something,
    // and the loops that gather them make progress.
    if (line.size() <= word.size() + 1 || line.substr(0, word.size()) != word ||
        line[word.size()] != ' ') {
      garbled(quoted(std::string(word) + " ...") + " expected");
    }
    return line.substr(word.size() + 1);
  }

  std::int64_t number(std::string_view text, std::int64_t most) const {
    // Eighteen digits reach at most 999,999,999,999,999,999, below the 64-bit limit of about
    // 9.2e18, so the sum cannot overflow. Signs and spaces are refused; leading zeros pass.
    if (text.empty() || text.size() > 18) garbled(quoted(text) + " is not a count");
    std::int64_t value = 0;
    for (const char c : text) {
      if (c < '0' || c > '9') garbled(quoted(text) + " is not a count");
      value = value * 10 + (c - '0');
    }
    if (value > most) garbled(std::string(text) + " is too large");
    return value;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  int line_ = 0;
};

// Two spaces together give an empty word, which upsets the word counts the callers check; a single
// space at the end adds none.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t space = line.find(' ', at);
    const std::size_t end = space == std::string_view::npos ? line.size() : space;
    out.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// step belongs to the caller and runs on from line to line, as a line's first input counts from
// the last input of the line before.
void parse_inputs(LineReader& in, std::string_view line, std::int64_t& step,
                  std::vector<ReplayInput>& inputs) {
  // A quarter of the range leaves room to add first and check after: step is at most about 2.3e18
  // and a difference is below 1e18, so the sum stays under 9.2e18.
  constexpr std::int64_t kMostStep = std::numeric_limits<std::int64_t>::max() / 4;
  std::size_t at = 0;
  while (at < line.size()) {
    std::size_t digits = at;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
    const std::int64_t delta = digits > at ? in.number(line.substr(at, digits - at), kMostStep) : 0;
    if (digits >= line.size()) in.garbled("an input ends without its kind");
    step += delta;
    if (step > kMostStep) in.garbled("the steps run too far");
    ReplayInput input;
    input.step = step;
    const char code = line[digits];
    at = digits + 1;
    bool known = false;
    for (const NamedByte& named : kNamedBytes) {
      if (named.letter == code) {
        input.kind = ReplayInput::Kind::byte;
        input.byte = named.byte;
        known = true;
      }
    }
    if (code == 'h') {
      if (at + 2 > line.size()) in.garbled("a byte ends short");
      int value = 0;
      for (int i = 0; i < 2; ++i) {
        const char c = line[at + static_cast<std::size_t>(i)];
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (digit < 0) in.garbled("a byte is not two hexadecimal digits");
        // For h1e: 1, then 1 * 16 + 14 = 30, which is 0x1E. A byte that has a letter is taken in
        // this form too, so h39 equals S.
        value = value * 16 + digit;
      }
      input.kind = ReplayInput::Kind::byte;
      input.byte = static_cast<std::uint8_t>(value);
      at += 2;
      known = true;
    } else if (code == 'w') {
      input.kind = ReplayInput::Kind::early;
      known = true;
    } else if (code == 'j') {
      const std::size_t stop = line.find('.', at);
      if (stop == std::string_view::npos) in.garbled("a late wait has no end");
      input.kind = ReplayInput::Kind::jump;
      input.late = in.number(line.substr(at, stop - at), kNsPerDay);
      at = stop + 1;
      known = true;
    } else if (code == 'e') {
      if (at + 2 > line.size()) in.garbled("an end ends short");
      const char reason = line[at];
      const char thrown = line[at + 1];
      // The digit indexes kReasons below, so its range is checked first: 0 to 5 with six reasons.
      if (reason < '0' || reason >= '0' + static_cast<int>(kReasons.size()) ||
          (thrown != '0' && thrown != '1')) {
        in.garbled("an end is not one this program knows");
      }
      input.kind = ReplayInput::Kind::host_end;
      input.reason = kReasons[static_cast<std::size_t>(reason - '0')];
      input.thrown = thrown == '1';
      // A window closed, a signal, or a wait given up on (which leaves it);
      // the game's own ends are not the host's to record.
      if (input.reason != EndReason::closed &&
          !(input.reason == EndReason::gave_up && input.thrown)) {
        in.garbled("an end recorded as the host's is not one a host makes");
      }
      at += 2;
      known = true;
    }
    if (!known) in.garbled(quoted(std::string_view(&code, 1)) + " is not an input");
    inputs.push_back(input);
  }
}

// Compares with the names write_replay takes from end_name, so renaming an end would make replays
// written before unreadable.
EndReason parse_reason(const LineReader& in, std::string_view name) {
  for (const EndReason reason : kReasons) {
    if (end_name(reason) == name) return reason;
  }
  in.garbled(quoted(name) + " is not an end");
}

}  // namespace

// Rounds instead of cutting, since a decimal fraction held in a double may lie just under its
// nanosecond.
std::int64_t start_ns_of(double seconds_after_midnight) {
  return static_cast<std::int64_t>(std::llround(seconds_after_midnight * 1e9));
}

// A day's 8.64e13 nanoseconds are below 2^53, about 9.0e15, so the count becomes a double exactly
// and only the division rounds.
double seconds_of(std::int64_t start_ns) { return static_cast<double>(start_ns) / 1e9; }

std::string write_replay(const Replay& replay) {
  std::string out;
  out += std::string(kReplayMagic) + ' ' + std::to_string(replay.version) + '\n';
  out += "program " + replay.program + '\n';
  out += "data " + replay.data + '\n';
  out += "start " + std::to_string(replay.start_ns) + '\n';
  out += "inputs " + std::to_string(replay.inputs.size()) + '\n';
  // The last step written, kept over line ends: 30 inputs make lines of 24 and 6, and the 25th
  // still counts from the 24th.
  std::int64_t step = 0;
  for (std::size_t i = 0; i < replay.inputs.size(); i += kInputsPerLine) {
    out += "i ";
    for (std::size_t j = i; j < replay.inputs.size() && j < i + kInputsPerLine; ++j) {
      append_input(out, replay.inputs[j], replay.inputs[j].step - step);
      step = replay.inputs[j].step;
    }
    out += '\n';
  }
  out += "checks " + std::to_string(replay.checks.size()) + '\n';
  // 130 checkpoints make lines of 64, 64 and 2; none make no line, and the reader then asks for
  // none.
  for (std::size_t i = 0; i < replay.checks.size(); i += kChecksPerLine) {
    out += "c " + replay.checks.substr(i, kChecksPerLine) + '\n';
  }
  out += "fields " + std::to_string(replay.fields.size()) + '\n';
  for (const ReplayFields& fields : replay.fields) {
    out += "f " + std::to_string(fields.frame) + ' ' + fields.digests + '\n';
  }
  const ReplayEnd& end = replay.end;
  // The reader cuts this line at its spaces and expects 14 words after the first, so an end's name
  // must not hold a space.
  out += "end " + std::string(end_name(end.reason)) + " failure " + std::to_string(end.failure) +
         " frames " + std::to_string(end.frames) + " steps " + std::to_string(end.steps) +
         " score " + std::to_string(end.score) + " level " + std::to_string(end.level) + " best " +
         std::to_string(end.best_score) + ' ' + std::to_string(end.best_level) + '\n';
  return out;
}

namespace {

Replay parse_replay(std::string_view text) {
  if (text.size() > kMostReplayBytes) {
    throw ReplayError("the replay is too large: " + std::to_string(text.size()) +
                      " bytes, at most " + std::to_string(kMostReplayBytes));
  }
  if (text.empty()) throw ReplayError("the replay is empty");
  LineReader in(text);
  Replay replay;
  const std::string_view first = in.next("first line");
  const std::string magic = std::string(kReplayMagic) + ' ';
  // substr stops at the line's end, so a first line shorter than the magic compares unequal
  // instead of throwing.
  if (first.substr(0, magic.size()) != magic) {
    throw ReplayError("not a replay: it does not begin with '" + magic + "<version>'");
  }
  const std::string_view version = first.substr(magic.size());
  // Asked before the version is compared, or the carriage return would be reported as a wrong
  // version.
  if (!version.empty() && version.back() == '\r') {
    throw ReplayError(
        "the replay's lines end in carriage returns (as a Windows editor writes them); a "
        "replay's lines end in line feeds alone");
  }
  // Compared as text, so a leading zero is refused. At most 16 characters of it go into the
  // message.
  if (version != std::to_string(kReplayVersion)) {
    throw ReplayError("the replay is of version '" + std::string(version.substr(0, 16)) +
                      "'; this program plays version " + std::to_string(kReplayVersion));
  }
  replay.version = kReplayVersion;

  const std::string_view program = in.field("program");
  if (program.size() > kMostProgramText) in.garbled("the program's version is too long");
  for (const char c : program) {
    if (c < 0x21 || c > 0x7E) in.garbled("the program's version is not plain text");
  }
  replay.program = std::string(program);

  const std::string_view data = in.field("data");
  if (data.size() != 16) in.garbled("the data fingerprint is not 16 hexadecimal digits");
  for (const char c : data) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      in.garbled("the data fingerprint is not 16 hexadecimal digits");
    }
  }
  replay.data = std::string(data);

  replay.start_ns = in.number(in.field("start"), kNsPerDay - 1);

  // An input takes at least one character, so a text within the size limit cannot hold more inputs
  // than this ceiling.
  const std::int64_t input_count =
      in.number(in.field("inputs"), static_cast<std::int64_t>(kMostReplayBytes));
  std::int64_t step = 0;
  // Whole lines are added, so the count can be overshot: 25 announced and lines of 24 and 2 give
  // 26, refused below.
  while (static_cast<std::int64_t>(replay.inputs.size()) < input_count) {
    parse_inputs(in, in.field("i"), step, replay.inputs);
  }
  if (static_cast<std::int64_t>(replay.inputs.size()) != input_count) {
    in.garbled("more inputs than the " + std::to_string(input_count) + " announced");
  }

  const std::int64_t check_count =
      in.number(in.field("checks"), static_cast<std::int64_t>(kMostReplayBytes));
  while (static_cast<std::int64_t>(replay.checks.size()) < check_count) {
    const std::string_view line = in.field("c");
    for (const char c : line) {
      if (!is_digest_char(c)) in.garbled("a checkpoint is not a digest character");
    }
    replay.checks += line;
  }
  if (static_cast<std::int64_t>(replay.checks.size()) != check_count) {
    in.garbled("more checkpoints than the " + std::to_string(check_count) + " announced");
  }

  // Frames rise strictly from 1 to check_count, so there cannot be more field lines than
  // checkpoints.
  const std::int64_t field_count = in.number(in.field("fields"), check_count);
  int last_frame = 0;
  for (std::int64_t i = 0; i < field_count; ++i) {
    const std::vector<std::string_view> parts = words(in.field("f"));
    if (parts.size() != 2) in.garbled("'f FRAME DIGESTS' expected");
    const auto frame = static_cast<int>(in.number(parts[0], check_count));
    // last_frame starts at 0, so this refuses frame 0 and repeated frames as well.
    if (frame <= last_frame) in.garbled("the field digests are not in frame order");
    if (parts[1].size() != static_cast<std::size_t>(kFieldCount)) {
      in.garbled("field digests are " + std::to_string(kFieldCount) + " characters");
    }
    for (const char c : parts[1]) {
      if (!is_digest_char(c)) in.garbled("a field digest is not a digest character");
    }
    last_frame = frame;
    replay.fields.push_back({frame, std::string(parts[1])});
  }

  const std::vector<std::string_view> end = words(in.field("end"));
  // The size is tested first, as the words are indexed up to 13. field has already taken off the
  // leading word, so end[0] is the reason.
  if (end.size() != 14 || end[1] != "failure" || end[3] != "frames" || end[5] != "steps" ||
      end[7] != "score" || end[9] != "level" || end[11] != "best") {
    in.garbled("'end REASON failure N frames N steps N score N level N best N N' expected");
  }
  replay.end.reason = parse_reason(in, end[0]);
  replay.end.failure = static_cast<int>(in.number(end[2], 65535));
  replay.end.frames = static_cast<int>(in.number(end[4], check_count));
  // There is one checkpoint character for each frame. The ceiling above stops larger numbers; this
  // stops smaller ones.
  if (replay.end.frames != check_count) in.garbled("the frames and the checkpoints disagree");
  replay.end.steps = in.number(end[6], std::numeric_limits<std::int64_t>::max() / 4);
  // Steps never fall from one input to the next, so testing the last covers them all.
  if (!replay.inputs.empty() && replay.inputs.back().step > replay.end.steps) {
    in.garbled("an input comes after the last step");
  }
  // The added one leaves room for steps after the last checkpoint: with no frames at all,
  // kMostStepsPerFrame steps are still allowed.
  const std::int64_t most_steps = kMostStepsPerFrame * (check_count + 1);
  if (replay.end.steps > most_steps) {
    in.garbled("its " + std::to_string(replay.end.steps) + " steps are more than " +
               std::to_string(check_count) + " frames take (at most " + std::to_string(most_steps) +
               ")");
  }
  replay.end.score = static_cast<long>(in.number(end[8], 1'000'000'000));
  replay.end.level = static_cast<int>(in.number(end[10], 5));
  replay.end.best_score = static_cast<long>(in.number(end[12], 1'000'000'000));
  replay.end.best_level = static_cast<int>(in.number(end[13], 5));
  if (!in.at_end()) in.garbled("text after the end record");
  return replay;
}

}  // namespace

std::optional<Replay> read_replay(std::string_view text, std::string* error) {
  try {
    return parse_replay(text);
  } catch (const ReplayError& refused) {
    // Only ReplayError is answered as a value; another exception, such as a failed allocation,
    // goes on to the caller.
    if (error) *error = refused.what();
    return std::nullopt;
  }
}

}  // namespace velota
