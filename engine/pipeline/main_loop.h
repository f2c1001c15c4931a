// The main loop of a run and its end, after run setup.
#pragma once

#include <cstdint>

#include "pipeline/transcode_run.h"

namespace quorbel {

// Reads packets, one per turn, from the input whose streams are furthest behind and dispatches
// them until a stop request, the end of the inputs or a limit. Progress is reported every
// job.ProgressIntervalUs.
void RunMainLoop(TranscodeRun& run);

// Drains decoders and encoders, writes the trailers and the last report and closes the codecs.
void FinishRun(TranscodeRun& run);

// Ends a run whose output is thrown away (TCustomFFmpeg::RequestAbandon): the stages stop with
// what they have queued, nothing is drained and no trailer written; the last report and the
// codecs' closing follow.
void AbandonRun(TranscodeRun& run);

// Applies the file's timestamp offset and the stream's scale ("itsscale") to a packet, and
// folds a timestamp discontinuity (a dts jump beyond "dts_delta_threshold", or back before the
// stream's clock) into the file's offset unless "copyts" is set.
void CorrectTimestamps(TranscodeRun& run, int32_t fileIndex, TInputStreamState& ist, AVPacket& packet);

// True once the first output file has grown beyond the size limit ("fs").
bool OutputSizeReached(const TranscodeRun& run);

// Position of an output stream in seconds: frames handed to a video encoder, else the end of
// the latest packet written.
double OutputPositionSeconds(const TOutputStreamState& ost);

}  // namespace quorbel
