/*
 * Owns the thread of a job's run and the thread of a deferred job end. Each constructor starts its
 * thread at once and each destructor joins it, so destroying the owner waits for the thread.
 */
#include "component/job_threads.h"

#include <string>

#include "component/ffmpeg_job.h"
#include "component/thread_priority.h"

namespace quorbel {

TFFmpegThread::TFFmpegThread(TFFmpeg& job, TConvertPriority priority)
    : thread_(&TFFmpegThread::Execute, this, std::ref(job), priority) {}

TFFmpegThread::~TFFmpegThread() {
  thread_.join();
}

void TFFmpegThread::Execute(TFFmpeg& job, TConvertPriority priority) {
  // Set first, so log lines written during the run are routed to this job.
  job.ThreadID = std::this_thread::get_id();
  std::string error;
  if (!ApplyThreadPriority(priority, error)) job.Log(0, error);
  job.RunJob();
}

TDoTerminateThread::TDoTerminateThread(TFFmpeg& job)
    : thread_(&TDoTerminateThread::Execute, this, std::ref(job)) {}

TDoTerminateThread::~TDoTerminateThread() {
  thread_.join();
}

void TDoTerminateThread::Execute(TFFmpeg& job) {
  std::string error;
  // The end report runs at idle priority; a failure to set that priority is only logged.
  if (!ApplyThreadPriority(tpIdle, error)) job.Log(0, error);
  job.FinishJob(false);
}

}  // namespace quorbel
