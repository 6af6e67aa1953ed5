/*
 * Maps each listed way a run can end to a fixed word; a value outside the cases reads as "escape".
 */
#include "hosts/common/end_name.h"

namespace velota {

std::string_view end_name(EndReason end) {
  switch (end) {
    case EndReason::escape:
      return "escape";
    case EndReason::won:
      return "won";
    case EndReason::trapped:
      return "trapped";
    case EndReason::failure:
      return "failure";
    case EndReason::closed:
      return "closed";
    case EndReason::gave_up:
      return "gave-up";
  }
  return "escape";
}

}  // namespace velota
