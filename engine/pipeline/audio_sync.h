// Keeping a re-encoded audio stream in step with the clock of its sync stream, by the job's
// "async" method: 0 follows the clock with ost.SyncPos; 1 inserts silence or drops samples at the
// start and when the drift passes "adrift_threshold"; above 1 also stretches the converter by up
// to that many samples per second.
#pragma once

#include <cstdint>

#include "pipeline/transcode_run.h"

namespace quorbel {

// Decoded samples on their way to an encoder, in the decoder's own sample format and rate:
// `count` samples from `planes` (a pointer per plane), which point into the decoded frame or
// into the run's silence buffer.
struct AudioBlock {
  const uint8_t* const* planes = nullptr;
  int count = 0;
  AVSampleFormat format = AV_SAMPLE_FMT_NONE;
  int channels = 0;
  int rate = 0;
};

// Adjusts `block` to what is left after dropping samples, or to the run's silence buffer holding
// silence and the block. Returns false when nothing of the block is left.
bool SynchroniseAudio(TranscodeRun& run, TOutputStreamState& ost, const FrameClock& clock, AudioBlock& block);

}  // namespace quorbel
