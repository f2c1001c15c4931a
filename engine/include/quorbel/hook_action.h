// What a before-hook handler answers for the frame it is shown.
#pragma once

#include <cstdint>

namespace quorbel {

// Whether plug-in hooks process the current frame.
enum THookAction : int32_t {
  haContinue = 0,  // plug-ins process this frame
  haIgnore = 1,    // this frame passes unprocessed; later frames are decided again
  haStop = 2,      // plug-in hooks are off for the rest of the job
};

}  // namespace quorbel
