// TFFmpeg: a job as the component sees it (its place in the list, the thread it runs in, the two
// option records), how it starts, runs and finishes; and TFFmpegList, the component's job list.
#pragma once

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "component/job_runner.h"
#include "job/custom_ffmpeg.h"
#include "quorbel/options.h"
#include "quorbel/transcoder.h"

namespace quorbel {

class TFFmpegThread;
class TDoTerminateThread;

class TFFmpeg : public TCustomFFmpeg {
 public:
  TFFmpeg();
  // StopAndWait, then releases everything the job holds.
  ~TFFmpeg() override;

  // Asks the job to stop (also a paused one; one that never started never will) and waits until
  // its threads have ended.
  void StopAndWait();

  // Whether StartJobInternal would start the job: it has never started and was not stopped.
  bool CanStart() const { return state.Phase() == JobPhase::kIdle; }

  // Starts the job: threaded, in a TFFmpegThread of `priority` that passes `pauseGate` at its
  // safe points; otherwise the caller must call RunJob next. Returns false when the job did not
  // start: it could not (CanStart) or it failed at once ("Must supply at least one output
  // file", ...), which it reports like a failed run. The caller holds the component's critical
  // section.
  bool StartJobInternal(bool threaded, TConvertPriority priority, const JobRunner& runner,
                        PauseGate* pauseGate);
  // The run: the first safe point, the pipeline, the release of the job's files (their sessions
  // free codecs before containers), then FinishJob. Failures become the job's error; nothing
  // escapes.
  void RunJob();
  // Moves the job to its end (JobState::End) and, when this call made the move, raises the
  // terminate callback: each job reports its end exactly once, whoever else tries.
  void FinishJob(bool failed);
  // StopJobs' part: a running job is asked to stop at its next safe point; a job that never
  // started is cancelled and reports its end from a TDoTerminateThread. The caller holds the
  // component's critical section.
  void Stop();

  // Written under the component's critical section; the hook events read it without.
  std::atomic<int32_t> Index{-1};
  // The thread the job runs in; none until it starts. Read by the log routing of other threads.
  std::atomic<std::thread::id> ThreadID{};
  TInputOptions InputOptions;
  TOutputOptions OutputOptions;
  // Set when the job gets its output: it runs in a worker process (worker_runner.h).
  bool InWorker = false;
  // The priority of the thread the job runs in (tpNormal in the caller's thread); set as it starts.
  TConvertPriority Priority = tpNormal;
  // The file the job reads, as AddJob named it; set before the job is listed, then only read.
  std::string InputFileName;

 private:
  void Fail(const std::string& message);
  // Marks the outputs of a failed run for removal and says so in the log.
  void DiscardIncompleteOutputs();

  JobRunner runner_;                                     // set before the run starts
  std::unique_ptr<TFFmpegThread> thread_;                // joined by the destructor
  std::unique_ptr<TDoTerminateThread> terminateThread_;  // joined by the destructor
};

// The component's owning job list; Index of each job is its position.
class TFFmpegList {
 public:
  int32_t Count() const { return static_cast<int32_t>(jobs_.size()); }
  TFFmpeg& operator[](int32_t index) const { return *jobs_[static_cast<size_t>(index)]; }
  bool Contains(int32_t index) const { return index >= 0 && index < Count(); }

  // Appends the job and sets its Index.
  void Add(std::unique_ptr<TFFmpeg> job);
  // Removes job `index`, renumbers the jobs after it, and hands the job over.
  std::unique_ptr<TFFmpeg> Remove(int32_t index);
  // Empties the list and hands every job over.
  std::vector<std::unique_ptr<TFFmpeg>> TakeAll();

  auto begin() const { return jobs_.begin(); }
  auto end() const { return jobs_.end(); }

 private:
  std::vector<std::unique_ptr<TFFmpeg>> jobs_;
};

}  // namespace quorbel
