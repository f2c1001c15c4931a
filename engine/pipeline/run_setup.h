// Run setup: from a job whose inputs are open and whose outputs are created (file setup) to the
// first turn of the main loop. Every failure throws FFMpegException with its fixed message;
// codecs opened before a failure stay open until the job's files are released.
#pragma once

#include "pipeline/transcode_run.h"

namespace quorbel {

// Builds the tables, checks the stream maps, chooses each output stream's source, configures
// copied streams and the encoding of the others, opens the two-pass files, sizes and allocates
// the encode buffer, describes the outputs, reports the stream mapping, opens encoders and
// decoders, sets the input clocks and copies the mapped metadata.
void PrepareRun(TranscodeRun& run);

// Writes the output headers, logs the session description of RTP outputs and starts the clock
// of the main loop.
void StartOutputs(TranscodeRun& run);

// Parts of PrepareRun, in its order.
void BuildInputTables(TranscodeRun& run);
void BuildOutputTable(TranscodeRun& run);  // counts, map checks, sources
void ConfigureStreams(TranscodeRun& run);
void OpenEncoders(TranscodeRun& run);
void OpenDecoders(TranscodeRun& run);
void CopyMappedMetadata(TranscodeRun& run);

// The time base of a stream's codec: one frame of a video stream (by its real frame rate), one
// sample of an audio stream; 0/1 when unknown.
AVRational DecoderTimeBase(const AVStream* stream);

// The output file an output stream belongs to.
inline AVFormatContext* OutputContext(TranscodeRun& run, const TOutputStreamState& ost) {
  TCustomFFmpeg& job = run.job;
  return job.outputFiles[static_cast<size_t>(ost.FileIndex)].Context();
}

}  // namespace quorbel
