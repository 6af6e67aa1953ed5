/*
 * Turns a live run into a Replay by passing each wait and keyboard read to the inner machine and
 * storing, under the current step number, what the game's course depends on. step_ goes up once
 * per such call, even one that throws, so a player counting the same calls finds each input at its
 * place. The frame hooks add state digests, and replay() copies the lot and adds the end. Call
 * begin before the first frame, or the digests take 0 for the random state.
 */
#include "hosts/common/replay/replay_recorder.h"

#include <algorithm>
#include <utility>

#include "game/game_state.h"
#include "hosts/common/replay/state_digest.h"

namespace velota {

namespace {

ReplayInput input_of(ReplayInput::Kind kind) {
  ReplayInput input;
  input.kind = kind;
  return input;
}

}  // namespace

ReplayRecorder::ReplayRecorder(Machine& inner, GameHooks* next)
    : inner_(inner), next_(next), offset_(inner.now()) {}

void ReplayRecorder::begin(std::string program, std::string data, const Random& random) {
  replay_.program = std::move(program);
  replay_.data = std::move(data);
  replay_.start_ns = start_ns_of(inner_.start_time_of_day());
  random_ = &random;
}

void ReplayRecorder::add(ReplayInput input) {
  input.step = step_;
  replay_.inputs.push_back(input);
}

void ReplayRecorder::record_ends_in(EndRecord* ends) {
  ends_ = ends;
  inner_.record_ends_in(ends);
}

std::optional<Ending> ReplayRecorder::ending() const {
  return ends_ ? ends_->ending() : std::nullopt;
}

void ReplayRecorder::note_host_end(int records_before, const ProgramEnd* thrown) {
  // Only the host records an end during a call to it (the game's own are
  // recorded outside the machine's calls).
  const bool recorded = ends_ && ends_->records() != records_before;
  if (recorded) host_end_ = ends_->ending();
  if (!thrown && !recorded) return;
  ReplayInput input;
  input.kind = ReplayInput::Kind::host_end;
  // A throw marked escape takes its reason from the last end the host recorded, in this call or an
  // earlier one, or closed if there was none.
  if (thrown && thrown->reason != EndReason::escape) {
    input.reason = thrown->reason;
  } else {
    input.reason = host_end_ ? host_end_->reason : EndReason::closed;
  }
  input.thrown = thrown != nullptr;
  add(input);
}

void ReplayRecorder::wait(Nanoseconds deadline, WaitFor why, int key) {
  const int records = ends_ ? ends_->records() : 0;
  try {
    inner_.wait(deadline + offset_, why, key);
  } catch (const ProgramEnd& end) {
    note_host_end(records, &end);
    ++step_;
    throw;
  }
  // Must precede the early or jump input: the player takes a step's host ends first and would skip
  // one stored later.
  note_host_end(records, nullptr);
  const Nanoseconds host = inner_.now() - offset_;
  // The clock never runs back for a deadline already past: at 500 ms with a deadline of 400, due
  // is 500.
  const Nanoseconds due = std::max(clock_, deadline);
  if (host < deadline) {
    add(input_of(ReplayInput::Kind::early));
  } else if (host - due > kMostLateWait) {
    ReplayInput jump = input_of(ReplayInput::Kind::jump);
    // Measured from due, as the player adds it back: due 150 ms and host 450 give 300, and 150 +
    // 300 is 450 again.
    jump.late = host - due;
    add(jump);
    clock_ = host;
  } else {
    clock_ = due;
  }
  ++step_;
}

std::optional<std::uint8_t> ReplayRecorder::keyboard_byte() {
  std::optional<std::uint8_t> byte;
  const int records = ends_ ? ends_->records() : 0;
  try {
    byte = inner_.keyboard_byte();
  } catch (const ProgramEnd& end) {
    note_host_end(records, &end);
    ++step_;
    throw;
  }
  note_host_end(records, nullptr);
  if (byte) {
    ReplayInput input = input_of(ReplayInput::Kind::byte);
    input.byte = *byte;
    add(input);
  }
  ++step_;
  return byte;
}

void ReplayRecorder::speaker(std::span<const SpeakerChange> changes) {
  if (offset_ == 0) return inner_.speaker(changes);
  shifted_.assign(changes.begin(), changes.end());
  for (SpeakerChange& change : shifted_) change.at += offset_;
  inner_.speaker(shifted_);
}

void ReplayRecorder::before_frame(int frame) {
  if (next_) next_->before_frame(frame);
}

void ReplayRecorder::prepare_frame(int frame, GameState& state) {
  if (next_) next_->prepare_frame(frame, state);
}

void ReplayRecorder::end_of_pass(int frames) {
  if (next_) next_->end_of_pass(frames);
}

void ReplayRecorder::after_frame(int frame, const GameState& state) {
  const std::uint32_t random_state = random_ ? random_->state() : 0;
  last_state_ = state_fields(state, random_state);
  replay_.checks += state_check(last_state_);
  if (frame % kFieldDigestEvery == 0) replay_.fields.push_back({frame, field_digests(last_state_)});
  tally_.after_frame(frame, state);
  if (next_) next_->after_frame(frame, state);
}

Replay ReplayRecorder::replay() const {
  Replay out = replay_;
  const int frames = tally_.frames;
  // The last frame gets field digests even off the grid: 70 frames give 32, 64 and 70, while 64
  // frames add nothing twice.
  if (frames > 0 && (out.fields.empty() || out.fields.back().frame != frames)) {
    out.fields.push_back({frames, field_digests(last_state_)});
  }
  out.end = tally_.end(ending().value_or(Ending{}), step_);
  return out;
}

}  // namespace velota
