// The end of a run's codecs and the release of the job's run state.
#pragma once

#include "job/custom_ffmpeg.h"
#include "pipeline/run_tables.h"

namespace quorbel {

// The normal end of a run: the encoders of the re-encoded output streams, then the decoders of
// the decoded input streams. After a failure the job's files close what is still open when they
// are released, codecs before containers.
void CloseRunCodecs(RunTables& tables);

// Frees the job's run state (encode buffer, work buffers) and resets its counters. Safe to call
// more than once.
void ReleaseRunState(TCustomFFmpeg& job);

}  // namespace quorbel
