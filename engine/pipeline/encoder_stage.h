// The work of a re-encoded audio or video output stream's stage (pipeline_stages.h), and the
// choice of whether a run's stages overlap.
#pragma once

#include "pipeline/transcode_run.h"

namespace quorbel {

// One frame for ost: frame-rate control, picture conversion and encoding (EncodeVideo, with its
// "vstats" line), or audio sync, conversion and encoding (EncodeAudio). Without a frame, the
// stream has ended: what the converter and the encoder hold is written.
void EncodeOnStage(TranscodeRun& run, TOutputStreamState& ost, const AVFrame* frame, const FrameClock& clock);

// Starts a stage thread for each re-encoded audio and video output stream and a writer for each
// output file, unless the run must stop exactly at a limit that depends on what has been written
// ("t", "fs", the frame counts), writes "vstats" lines, or re-encodes one audio stream and no
// video: that run's stages stay inline.
void StartStages(TranscodeRun& run);

}  // namespace quorbel
