// What a started job runs in its thread: the transcoding of its files. The component runs the
// engine's pipeline; tests and embedders may give their own (TCustomTranscoder::SetJobRunner).
// Whatever it leaves open is closed when the job's files are released after it, codecs before
// the containers they belong to.
#pragma once

#include <functional>
#include <stdexcept>

namespace quorbel {

class TCustomFFmpeg;

// Ends the job as failed with this message, which the runner has already logged for the job.
class LoggedJobFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct JobRunner {
  // Runs the job to its end; throws on failure.
  std::function<void(TCustomFFmpeg&)> transcode;
};

// The engine's transcoding pipeline.
JobRunner PipelineRunner();

}  // namespace quorbel
