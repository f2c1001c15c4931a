// The component's insides, for the engine's own tests: its job list, the runner its started jobs
// run, and its pause gate. Embedding programs use transcoder.h alone.
#pragma once

#include "component/ffmpeg_job.h"
#include "component/job_runner.h"
#include "job/pause_gate.h"
#include "quorbel/transcoder.h"

namespace quorbel {

class TranscoderInternals {
 public:
  // Only the configuring thread changes it.
  static TFFmpegList& Jobs(TCustomTranscoder& component);
  // Replaces what started jobs run once their files are open (the engine's pipeline by default).
  static void SetJobRunner(TCustomTranscoder& component, const JobRunner& runner);
  // The gate PauseJobs closes, to wait until jobs are held.
  static PauseGate& Pause(TCustomTranscoder& component);
};

}  // namespace quorbel
