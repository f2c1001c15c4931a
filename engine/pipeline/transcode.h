// The transcoding pipeline of one job: from the opened inputs and created outputs of file setup
// to the written trailers.
#pragma once

#include "job/custom_ffmpeg.h"

namespace quorbel {

// Runs the job once, in the calling thread: run setup, the main loop until a stop request, the
// end of the inputs or a limit ("t", "fs", "vframes", "aframes", "shortest"), then drains the
// decoders and encoders, writes the trailers and closes the codecs. Whether the job finished or
// was stopped is its state's to say (JobState::End). Throws FFMpegException on any failure; the
// caller then releases the job's files, which close what is still open, codecs first.
void Transcode(TCustomFFmpeg& job);

}  // namespace quorbel
