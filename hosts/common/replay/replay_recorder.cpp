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

void ReplayRecorder::begin(std::string program, const Random& random) {
  replay_.program = std::move(program);
  replay_.data = data_fingerprint(data_files());
  replay_.start_ns = start_ns_of(inner_.start_time_of_day());
  random_ = &random;
}

void ReplayRecorder::add(ReplayInput input) {
  input.step = step_;
  replay_.inputs.push_back(input);
}

void ReplayRecorder::take_host_end(bool thrown) {
  const std::optional<Ending>& end = inner_.ending();
  if (!thrown && (!end || end == host_end_)) return;
  if (end) {
    host_end_ = end;
    record_end(*end);
  }
  ReplayInput input;
  input.kind = ReplayInput::Kind::host_end;
  input.reason = end ? end->reason : EndReason::closed;
  input.thrown = thrown;
  add(input);
}

void ReplayRecorder::wait(Nanoseconds deadline, WaitFor why, int key) {
  try {
    inner_.wait(deadline + offset_, why, key);
  } catch (...) {
    take_host_end(true);
    ++step_;
    throw;
  }
  take_host_end(false);
  const Nanoseconds host = inner_.now() - offset_;
  const Nanoseconds due = std::max(clock_, deadline);
  if (host < deadline) {
    add(input_of(ReplayInput::Kind::early));
  } else if (host - due > kMostLateWait) {
    ReplayInput jump = input_of(ReplayInput::Kind::jump);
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
  try {
    byte = inner_.keyboard_byte();
  } catch (...) {
    take_host_end(true);
    ++step_;
    throw;
  }
  take_host_end(false);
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
  if (frames > 0 && (out.fields.empty() || out.fields.back().frame != frames)) {
    out.fields.push_back({frames, field_digests(last_state_)});
  }
  out.end = tally_.end(ending().value_or(Ending{}), step_);
  return out;
}

}  // namespace velota
