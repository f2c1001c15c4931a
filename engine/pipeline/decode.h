// Decoding the packets of an input stream into what the output paths take, keeping the stream's
// clock: each decoded unit is delivered with ist.Pts at its time and ist.NextPts past it.
#pragma once

#include <functional>

#include "pipeline/transcode_run.h"

namespace quorbel {

// One decoded unit; exactly one member is set.
struct DecodedData {
  AVFrame* picture = nullptr;  // video, as the decoder returned it
  // Audio as the decoder returned it: its own sample format (planar or interleaved), rate and
  // channel layout; never empty.
  AVFrame* samples = nullptr;
  AVSubtitle* subtitle = nullptr;
};

using DecodedSink = std::function<void(DecodedData& data)>;

// Sends packet to ist's (open) decoder, or drains it when there is none, and calls deliver for
// every unit it returns. From the second unit of one packet on, logs "Multiple frames in a
// packet from stream %d" at level 0 when the job's Verbosity > 0. Returns 0, or -1 when decoding
// fails (units decoded before have been delivered) or the stream's kind cannot be decoded.
// Exceptions thrown by deliver pass through.
int DecodePacket(TranscodeRun& run, TInputStreamState& ist, const AVPacket* packet,
                 const DecodedSink& deliver);

}  // namespace quorbel
