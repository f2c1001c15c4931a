// What a component holds behind its public face: the job list and the queue that starts its
// jobs, the configuration lock, the pause gate and the event delivery.
#pragma once

#include <memory>
#include <mutex>

#include "component/event_delivery.h"
#include "component/ffmpeg_job.h"
#include "component/full_file_systems.h"
#include "component/job_runner.h"
#include "job/pause_gate.h"
#include "quorbel/run_loop.h"
#include "quorbel/transcoder.h"

namespace quorbel {

// Tasks posted to the caller's loop hold this; the destructor ends it, after which the tasks do
// nothing.
struct LoopToken {
  std::mutex mutex;
  bool alive = true;  // guarded by mutex
};

struct TCustomTranscoder::State {
  explicit State(RunLoop* runLoop) : loop(runLoop) {}

  // Lock order: LoopToken (held by a loop task for a whole job run) -> cs -> {the TLogList lock,
  // the pause gate's lock, the event queue's lock, the run loop's lock}. The log routing
  // registry is only ever held alone. No lock is held while an event handler runs. cs is
  // recursive: a job that fails to start ends from inside StartJobs, StopJobs or DoTerminate,
  // which hold it already (its events wait until cs is let go).
  mutable std::recursive_mutex cs;
  TFFmpegList jobs;                     // guarded by cs (changed only by the configuring thread)
  JobRunner runner = PipelineRunner();  // guarded by cs
  // The queue of the last StartJobs: it takes the jobs in list order from nextJobIndex, at most
  // `parallel` at once (one for the run loop), until StopJobs or until every job has ended.
  bool queueOpen = false;  // guarded by cs
  // From StartJobs until the end of the batch (-1) is raised; StopJobs closes the queue only, so
  // the stopped jobs' ends still lead to it.
  bool batchOpen = false;     // guarded by cs
  int32_t parallel = 0;       // guarded by cs
  int32_t nextJobIndex = -1;  // guarded by cs
  int32_t inFlight = 0;       // guarded by cs: jobs the queue took that have not ended
  int32_t finishedCount = 0;  // guarded by cs
  bool destroying = false;    // guarded by cs
  bool jobsJoined = false;    // the destroying thread's

  RunLoop* loop;
  std::shared_ptr<LoopToken> loopToken = std::make_shared<LoopToken>();
  PauseGate pause;
  EventDelivery events;
  FullFileSystems fullFileSystems;
};

}  // namespace quorbel
