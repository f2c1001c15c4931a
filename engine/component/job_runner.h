// What a started job runs in its thread once its files are open: the transcoding of its files.
// The component runs the engine's pipeline; tests may give their own (transcoder_internals.h).
// Whatever it leaves open is closed when the job's files are released after it, codecs before
// the containers they belong to.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

#include "quorbel/job_outcome.h"

namespace quorbel {

class TCustomFFmpeg;

// Ends the job as failed with this message; `failure` says what it concerned, `logged` that the
// job's log has the message already.
class JobFailure : public std::runtime_error {
 public:
  JobFailure(JobOutcome::Failure failure, const std::string& message, bool logged = false,
             int systemError = 0)
      : std::runtime_error(message), failure_(failure), logged_(logged), systemError_(systemError) {}
  JobOutcome::Failure Failure() const { return failure_; }
  bool Logged() const { return logged_; }
  // The system's error number of a failed write of the output; 0 otherwise.
  int SystemError() const { return systemError_; }

 private:
  JobOutcome::Failure failure_;
  bool logged_;
  int systemError_;
};

// The job's worker process ended without reporting the job's end: killed by `signal` (0: it
// exited).
class WorkerEnded : public std::runtime_error {
 public:
  WorkerEnded(int signal, const std::string& message) : std::runtime_error(message), signal_(signal) {}
  int Signal() const { return signal_; }

 private:
  int signal_;
};

struct JobRunner {
  // Runs the job to its end; throws on failure.
  std::function<void(TCustomFFmpeg&)> transcode;
};

// The engine's transcoding pipeline.
JobRunner PipelineRunner();

}  // namespace quorbel
