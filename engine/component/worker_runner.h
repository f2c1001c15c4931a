// The runner of the worker mode: a started job runs in a worker process of its own (the program
// `quorbel-worker`), which converts it with an engine of its own and reports through
// worker_protocol.h. The job's thread forwards the worker's progress and log lines as the job's
// own, passes Stop and the pause gate on to it, and ends the job as the worker reported, or,
// when the worker died or exited without that report, with a failure that says how it ended;
// the run's incomplete output is then removed as after any failed run.
//
// Whether a job runs in a worker is settled when it gets its output (TFFmpeg::InWorker, see
// JobFitsWorker). Jobs stay in this process when a worker could not do them: jobs with hook
// events (their frames go to the embedding program) and jobs that read or write a stream only
// this process can reach (standard input or output, a pipe). Frame-hook plug-ins ("vhook") load
// in the worker only: this process skips them (WithoutPluginHooks), so a plug-in that crashes as
// it loads fails its job, not this process.
#pragma once

#include <string>

#include "component/job_runner.h"

namespace quorbel {

struct TOutputOptions;

JobRunner WorkerRunner(const std::string& workerProgram);

// Whether a worker can run the job of `inputName` and `outputName` with `options` (may be null).
bool JobFitsWorker(const std::string& inputName, const std::string& outputName,
                   const TOutputOptions* options);
// `optionText` without its "vhook" lines.
std::string WithoutPluginHooks(const std::string& optionText);

}  // namespace quorbel
