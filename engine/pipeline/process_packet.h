// Packet dispatch: one demultiplexed packet of one input stream (or none at the end of the run)
// goes to every output stream the input stream feeds, copied or decoded and re-encoded.
#pragma once

#include <cstdint>

#include "pipeline/transcode_run.h"

namespace quorbel {

// Keeps the stream's clock, copies the packet to the copying outputs, decodes it for the
// re-encoding ones (applying the volume and rate emulation) and hands the decoded data to their
// encoders' stages (run.stages); outputs are fed only once the stream's Pts reaches the start time
// ("ss"). With no packet, drains the decoder and then ends the frames of the audio and video
// encoders the stream feeds (subtitle streams are finished by FinishRun). Returns 0,
// or -1 when decoding failed or the stream's kind cannot be decoded. Encoder and multiplexer
// failures throw FFMpegException.
int ProcessPacket(TranscodeRun& run, int32_t inputIndex, const AVPacket* packet);

}  // namespace quorbel
