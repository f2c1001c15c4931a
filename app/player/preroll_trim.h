// PrerollTrim: a decoder's frames from a segment's start on. After a seek the splitter delivers
// from the key frame before the target, with negative stream times up to it: those frames are
// decoded for the pictures that depend on them, not shown. Video passes the frame whose time
// span holds the target (the last one starting at or before it, known once the next one
// starts after it) and everything later; audio is cut at the target, so that sound starts
// there too. Frames without a time (the decoder filter times what it can) pass as they are.
#pragma once

#include <vector>

#include "base/av_ptr.h"

namespace quorbel::player {

class PrerollTrim {
 public:
  explicit PrerollTrim(bool video) : video_(video) {}

  // Adds to `ready` what of `frame` (its stream time, 100 ns, in best_effort_timestamp) is to be
  // presented, in order: nothing, the frame, a held frame and the frame, or audio's tail.
  void Take(FramePtr frame, std::vector<FramePtr>& ready);
  // The stream ended: a held picture is presented when its span may reach the target.
  void Finish(std::vector<FramePtr>& ready);
  // A flush: a new segment follows.
  void Reset() {
    held_.reset();
    heldPeriod_ = 0;
  }

 private:
  // The audio from the target on, with its time; null when none of it is.
  static FramePtr AudioFromTarget(FramePtr frame);

  const bool video_;
  FramePtr held_;           // video: the latest picture before the target
  int64_t heldPeriod_ = 0;  // video: between the last two pictures before it; 0: unknown
};

}  // namespace quorbel::player
