// One run of a job, in one object: the job it runs, the tables of its streams and the state the
// run keeps (counters, the encode buffer, work buffers of the audio, video and subtitle paths).
// Transcode makes one on its stack; every part of the pipeline works on it.
//
// The codecs belong to the job's files, whose sessions free them before their containers. The run
// closes those it opened when it ends, also when it fails midway: its destructor runs before the
// job's files are released, and first ends the run's stages, whose threads use the codecs.
#pragma once

#include "job/custom_ffmpeg.h"
#include "pipeline/pipeline_stages.h"
#include "pipeline/run_state.h"
#include "pipeline/run_tables.h"

namespace quorbel {

class TranscodeRun {
 public:
  // The stages run inline until stages.Start.
  explicit TranscodeRun(TCustomFFmpeg& runJob);
  ~TranscodeRun() {
    stages.Abort();
    CloseCodecs();
  }
  // The encoders of the re-encoded output streams, then the decoders of the decoded input
  // streams.
  void CloseCodecs();
  TranscodeRun(const TranscodeRun&) = delete;
  TranscodeRun& operator=(const TranscodeRun&) = delete;

  TCustomFFmpeg& job;
  RunTables tables;
  RunState state;
  PipelineStages stages;
};

}  // namespace quorbel
