// Handing samples in an encoder's own format to it: one frame, encoded and written by
// EncodeFrame.
#pragma once

#include <cstdint>

#include "pipeline/transcode_run.h"

namespace quorbel {

// Encodes `count` samples, from `planes` (a pointer per plane of the encoder's sample format) or,
// when `planes` is null, from ost.AudioFifo, as one frame placed at ptsSamples (a sample number at
// the encoder's rate), or right after the previous frame when that would overlap it. Throws
// FFMpegException "Audio encoding failed" when the encoder fails.
void EncodeSamples(TranscodeRun& run, TOutputStreamState& ost, const uint8_t* const* planes, int count,
                   int64_t ptsSamples);

}  // namespace quorbel
