// Where each routine lies in the program's code, for the failure report:
// one code segment, the routines at rising offsets in program-text order.
// The only numbered place that can precede a reported failure is line 70,
// the start of exit_sequence; main_program's start-up comes before it and
// has no line part.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/failure.h"

namespace velota::places {

inline constexpr std::uint16_t kCodeSegment = 0x0F3A;
inline constexpr std::string_view kNoLine = "";
inline constexpr std::string_view kLine70 = "line 70 of ";

inline constexpr FailurePlace main_program{kNoLine, kCodeSegment, 0x0031};
inline constexpr FailurePlace exit_sequence{kLine70, kCodeSegment, 0x05E6};
inline constexpr FailurePlace key_state{kLine70, kCodeSegment, 0x0614};
inline constexpr FailurePlace load_images{kLine70, kCodeSegment, 0x08A8};
// The routines below run only while the trap is armed, so their failures are
// never reported; line 70 stands in for the numbered places they hold.
inline constexpr FailurePlace update_frame{kLine70, kCodeSegment, 0x0B42};
inline constexpr FailurePlace fire_shot{kLine70, kCodeSegment, 0x1A7E};
inline constexpr FailurePlace hit_hazard{kLine70, kCodeSegment, 0x1C30};
inline constexpr FailurePlace taxi_hits_player{kLine70, kCodeSegment, 0x1D1A};
inline constexpr FailurePlace fire_tone{kLine70, kCodeSegment, 0x1E3C};
inline constexpr FailurePlace taxi_burnt{kLine70, kCodeSegment, 0x1EC6};
inline constexpr FailurePlace game_over{kLine70, kCodeSegment, 0x2092};
inline constexpr FailurePlace wait_for_space{kLine70, kCodeSegment, 0x2358};
inline constexpr FailurePlace change_scene{kLine70, kCodeSegment, 0x239A};
inline constexpr FailurePlace victory_outro{kLine70, kCodeSegment, 0x26F4};

}  // namespace velota::places
