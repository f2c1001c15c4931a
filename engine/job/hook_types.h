// Types of the frame-hook side of a job: what the before-hook callback may answer and the time
// ranges that gate plug-in hooks.
#pragma once

#include <cstdint>

#include "quorbel/hook_action.h"

namespace quorbel {

// A span of input presentation time, both ends inclusive, in which plug-in hooks run.
struct THookRange {
  int64_t startUs = 0;
  int64_t endUs = 0;
  bool operator==(const THookRange&) const = default;
};

}  // namespace quorbel
