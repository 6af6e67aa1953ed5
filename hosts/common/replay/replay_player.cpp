#include "hosts/common/replay/replay_player.h"

#include <algorithm>

#include "game/game_state.h"
#include "hosts/common/end_name.h"
#include "hosts/common/replay/state_digest.h"
#include "platform/failure.h"

namespace velota {

namespace {

std::string end_text(const ReplayEnd& end) {
  std::string text = std::string(end_name(end.reason));
  if (end.failure != 0) text += " (failure " + std::to_string(end.failure) + ")";
  return text + " after " + std::to_string(end.frames) + " frames and " +
         std::to_string(end.steps) + " steps, score " + std::to_string(end.score) + " at level " +
         std::to_string(end.level) + ", best " + std::to_string(end.best_score) + " at level " +
         std::to_string(end.best_level);
}

ReplayDifference first_at(int frame) {
  ReplayDifference difference;
  difference.frame = frame;
  return difference;
}

}  // namespace

namespace {

// The machine's anchor goes on a whole 10 ms of its clock, so that the
// game's time and the machine's lie a whole number of samples apart at the
// usual sound rates (24 kHz and up): a host that renders its sound from a
// point of its clock on the same grid (the page) sounds the recorded tones
// sample for sample as the recording's own rendering.
constexpr Nanoseconds kAnchorGrid = 10'000'000;

Nanoseconds on_grid(Nanoseconds at) {
  return at <= 0 ? at - at % kAnchorGrid : (at + kAnchorGrid - 1) / kAnchorGrid * kAnchorGrid;
}

}  // namespace

ReplayPlayer::ReplayPlayer(Machine& inner, const Replay& replay, GameHooks* next)
    : inner_(inner), replay_(replay), next_(next), anchor_machine_(on_grid(inner.now())) {}

Nanoseconds ReplayPlayer::machine_time(Nanoseconds game) const {
  return anchor_machine_ + (game - anchor_game_) / speed_;
}

void ReplayPlayer::anchor_here() {
  anchor_game_ = clock_;
  anchor_machine_ = on_grid(inner_.now());
}

void ReplayPlayer::set_speed(int speed) {
  speed_ = std::max(1, speed);
  anchor_here();
}

void ReplayPlayer::steer(std::uint8_t byte) {
  // Presses only, one byte each (a cursor key's prefix does nothing here).
  switch (byte) {
    case 0x01:  // Escape
      stop();
      break;
    case 0x19:  // P
      set_paused(!paused());
      break;
    case 0x02:  // 1
      set_speed(1);
      break;
    case 0x03:  // 2
      set_speed(2);
      break;
    case 0x05:  // 4
      set_speed(4);
      break;
    case 0x09:  // 8
      set_speed(8);
      break;
    default:
      break;
  }
}

void ReplayPlayer::speaker(std::span<const SpeakerChange> changes) {
  shifted_.assign(changes.begin(), changes.end());
  for (SpeakerChange& change : shifted_) change.at = machine_time(change.at);
  inner_.speaker(shifted_);
}

void ReplayPlayer::poll_machine_keys() {
  if (!machine_keys_) return;
  for (;;) {
    while (const std::optional<std::uint8_t> byte = inner_.keyboard_byte()) {
      // Taken as the game takes a key, so that the host lets its release go.
      inner_.key_entry_read(*byte & 0x7F);
      machine_keys_(*byte);
    }
    if (stop_ && !overrun_thrown_) {
      overrun_thrown_ = true;
      record_end({EndReason::closed});
      throw ProgramEnd{false, EndReason::closed};
    }
    if (!paused_) return;
    // Paused: the machine waits for keys, and the game's clock picks up
    // where it stood once play goes on.
    inner_.wait(inner_.now() + 50'000'000, WaitFor::key);
    anchor_here();
  }
}

void ReplayPlayer::overrun() {
  // The recorded game had ended by now: this one went on.
  if (overrun_thrown_) return;
  overrun_thrown_ = true;
  record_end({EndReason::gave_up});
  throw ProgramEnd{false, EndReason::gave_up};
}

std::optional<std::uint8_t> ReplayPlayer::take_step() {
  std::optional<std::uint8_t> byte;
  const auto& inputs = replay_.inputs;
  while (next_input_ < inputs.size() && inputs[next_input_].step == step_) {
    const ReplayInput& input = inputs[next_input_];
    if (input.kind != ReplayInput::Kind::host_end) break;
    ++next_input_;
    record_end({input.reason});
    // Thrown once, as a host throws it: a second is only the end's record.
    if (input.thrown && !overrun_thrown_) {
      ++step_;
      overrun_thrown_ = true;  // the end comes once
      throw ProgramEnd{false, input.reason};
    }
  }
  if (next_input_ < inputs.size() && inputs[next_input_].step == step_ &&
      inputs[next_input_].kind == ReplayInput::Kind::byte) {
    byte = inputs[next_input_++].byte;
  }
  return byte;
}

void ReplayPlayer::wait(Nanoseconds deadline, WaitFor why, int key) {
  poll_machine_keys();
  if (step_ >= replay_.end.steps) overrun();
  take_step();
  bool early = false;
  Nanoseconds late = 0;
  const auto& inputs = replay_.inputs;
  while (next_input_ < inputs.size() && inputs[next_input_].step == step_) {
    const ReplayInput& input = inputs[next_input_++];
    if (input.kind == ReplayInput::Kind::early) early = true;
    if (input.kind == ReplayInput::Kind::jump) late = input.late;
  }
  ++step_;
  if (early) return;
  const Nanoseconds target = std::max(clock_, deadline) + late;
  // The machine's waits pace the game: a window's in real time. The
  // recorded keys come at their steps, not as the machine's own events, so
  // for a machine whose keys steer the replay a wait for a key is only
  // pacing: one that sleeps through a key wait until its next event would
  // never wake. Any other sees the key wait as such, and may give up on it.
  const WaitFor pacing = why == WaitFor::key && machine_keys_ ? WaitFor::clock : why;
  while (inner_.now() < machine_time(target)) {
    inner_.wait(machine_time(target), pacing, key);
    if (!machine_keys_) break;
    poll_machine_keys();
  }
  clock_ = target;
}

std::optional<std::uint8_t> ReplayPlayer::keyboard_byte() {
  poll_machine_keys();
  if (step_ >= replay_.end.steps) overrun();
  const std::optional<std::uint8_t> byte = take_step();
  // Nothing else is taken at a keyboard read; skip what does not belong.
  while (next_input_ < replay_.inputs.size() && replay_.inputs[next_input_].step == step_) {
    ++next_input_;
  }
  ++step_;
  return byte;
}

void ReplayPlayer::before_frame(int frame) {
  if (next_) next_->before_frame(frame);
}

void ReplayPlayer::end_of_pass(int frames) {
  if (next_) next_->end_of_pass(frames);
}

void ReplayPlayer::after_frame(int frame, const GameState& state) {
  const std::uint32_t random_state = random_ ? random_->state() : 0;
  const StateFields now = state_fields(state, random_state);
  const char check = state_check(now);
  const auto index = static_cast<std::size_t>(frame - 1);
  if (!difference_ && (index >= replay_.checks.size() || replay_.checks[index] != check)) {
    difference_ = first_at(frame);
  }
  const auto& fields = replay_.fields;
  while (next_fields_ < fields.size() && fields[next_fields_].frame < frame) ++next_fields_;
  if (next_fields_ < fields.size() && fields[next_fields_].frame == frame) {
    const std::string digests = field_digests(now);
    const std::string differ = differing_fields(fields[next_fields_].digests, digests);
    if (!differ.empty()) {
      if (!difference_) difference_ = first_at(frame);
      if (difference_->fields.empty()) {
        difference_->fields = differ;
        difference_->fields_frame = frame;
      }
    }
  }
  tally_.after_frame(frame, state);
  if (next_) next_->after_frame(frame, state);
}

ReplayEnd ReplayPlayer::replayed_end() const {
  return tally_.end(ending().value_or(Ending{}), step_);
}

std::optional<ReplayDifference> ReplayPlayer::difference() const {
  std::optional<ReplayDifference> out = difference_;
  const ReplayEnd got = replayed_end();
  if (!(got == replay_.end)) {
    if (!out) out = ReplayDifference{};
    out->end =
        "the recording ended " + end_text(replay_.end) + "; the replay ended " + end_text(got);
  }
  return out;
}

}  // namespace velota
