// Whether a replay stands: played through at once on a machine of virtual
// time that shows and sounds nothing, with every checkpoint and the end
// compared. What a host uses to trust a best score, on any host.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "hosts/common/replay/replay_format.h"
#include "hosts/common/replay/replay_player.h"
#include "platform/data_files.h"

namespace velota {

struct ReplayVerdict {
  bool other_data = false;  // the data files are not those it was recorded with
  bool unfinished = false;  // given up on before its end: go_on said so
  std::optional<ReplayDifference> difference;
  bool stands() const { return !other_data && !unfinished && !difference; }
  // One plain sentence: why it does not stand (empty when it does).
  std::string why() const;
};

// Stops at the first checkpoint that differs (the verdict is known then),
// and where `go_on`, asked now and then, says to stop (a host's time limit).
ReplayVerdict check_replay(const Replay& replay, std::unique_ptr<DataFiles> files,
                           const std::function<bool()>& go_on = {});

// The difference in one sentence.
std::string describe(const ReplayDifference& difference);

}  // namespace velota
