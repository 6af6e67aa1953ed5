// Whether a replay stands: played through at once on a machine of virtual
// time that shows and sounds nothing, with every checkpoint and the end
// compared. What a host uses to trust a best score, on any host.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "hosts/common/replay/replay_format.h"
#include "hosts/common/replay/replay_player.h"
#include "platform/data_files.h"

namespace velota {

struct ReplayVerdict {
  bool other_data = false;  // the data files are not those it was recorded with
  std::optional<ReplayDifference> difference;
  bool stands() const { return !other_data && !difference; }
  // One plain sentence: why it does not stand (empty when it does).
  std::string why() const;
};

ReplayVerdict check_replay(const Replay& replay, std::unique_ptr<DataFiles> files);

// The difference in one sentence.
std::string describe(const ReplayDifference& difference);

}  // namespace velota
