// TFFmpeg: a job as the component sees it (its place in the list, the thread it runs in, the two
// option records and the files they name), how it starts, opens its files, runs and finishes, and
// how it ended; and TFFmpegList, the component's job list.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "component/full_file_systems.h"
#include "component/job_runner.h"
#include "job/custom_ffmpeg.h"
#include "quorbel/job_definition.h"
#include "quorbel/job_outcome.h"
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

  // Asks the job to stop (also a paused one, or one still opening its files; one that never
  // started never will) and waits until its threads have ended.
  void StopAndWait();

  // Whether StartJobInternal would start the job: it has never started and was not stopped.
  bool CanStart() const { return state.Phase() == JobPhase::kIdle; }

  // Starts the job: threaded, in a TFFmpegThread of `priority` that waits `startDelay` (or until
  // a stop request) and then passes `pauseGate` at its safe points; otherwise the caller must
  // call RunJob next (the job passes `pauseGate` too when one is given). Returns false when the job did not
  // start: it could not (CanStart) or it failed at once ("Must supply at least one output file", ...), which
  // it reports like a failed run. The caller holds the component's critical section.
  bool StartJobInternal(bool threaded, TConvertPriority priority, const JobRunner& runner,
                        PauseGate* pauseGate, std::chrono::milliseconds startDelay);
  // The run: the start delay, the first safe point, opening the files (unless a worker process
  // runs the job), the runner, the release of the job's files (their sessions free codecs before
  // containers), then FinishJob. Failures become the job's error; nothing escapes.
  void RunJob();
  // Moves the job to its end (JobState::End), settles its outcome and, when this call made the
  // move, raises the terminate callback: each job reports its end exactly once, whoever else
  // tries.
  void FinishJob(bool failed);
  // StopJobs' part: a running job is asked to stop at its next safe point (with `abandon`, to
  // end at once without its output, RequestAbandon); a job that never started is cancelled and
  // reports its end from a TDoTerminateThread. The caller holds the component's critical section.
  void Stop(bool abandon = false);

  // The job as a value.
  JobDefinition Definition() const { return {InputFileName, InputOptions, OutputFileName, OutputOptions}; }
  // How the job ended; settled by the thread that ends it, before the terminate callback.
  const JobOutcome& Outcome() const { return outcome_; }
  // The frame count of a progress report, which the outcome gives as the frames written.
  void NoteFrames(int32_t frames) { lastFrames_ = frames; }

  // Written under the component's critical section; the hook events read it without.
  std::atomic<int32_t> Index{-1};
  // The thread the job runs in; none until it starts. Read by the log routing of other threads.
  std::atomic<std::thread::id> ThreadID{};
  TInputOptions InputOptions;
  TOutputOptions OutputOptions;
  // The file the job reads, as AddJob named it; set before the job is listed, then only read.
  std::string InputFileName;
  // The file the job writes, as SetJobOutput named it; empty until then.
  std::string OutputFileName;
  // Set when the job gets its output: it runs in a worker process (worker_runner.h).
  bool InWorker = false;
  // The priority of the thread the job runs in (tpNormal in the caller's thread); set as it starts.
  TConvertPriority Priority = tpNormal;
  // The component's queue took it (to start it, or to post its start); guarded by its lock.
  bool TakenByQueue = false;
  // Set by a runner whose worker process reported the output it left (or none).
  bool WorkerLeftOutput = false;
  // The component's record of full file systems, which the job consults as it starts and
  // tells when it finds one; null: none.
  void UseFullFileSystems(FullFileSystems* known) { fullFileSystems_ = known; }
  // Called in the job's thread once its input is open and its output created, before the run
  // opens a codec or starts a thread (TCustomTranscoder::OnFilesOpened); what it throws fails the
  // job. Not called for a job that a worker process runs.
  std::function<void(TFFmpeg&)> FilesOpenedCallback;

 private:
  // Applies the option records and opens the input and creates the output, as the job's own
  // thread does just before it converts them. Throws JobFailure.
  void OpenFiles();
  void Fail(const std::string& message);
  // Marks the outputs of a failed or abandoned run for removal and says so in the log.
  void DiscardIncompleteOutputs();
  // Measures the room where the output goes; throws OutputWriteError when an earlier job found
  // that file system full and it has no more room now.
  void RefuseFullFileSystem();
  JobOutcome SettleOutcome() const;

  JobRunner runner_;                        // set before the run starts
  std::chrono::milliseconds startDelay_{};  // set before the run starts
  // Set as the job starts (its thread may still wait for its delay or the pause gate); then
  // written by the job's thread during the run, read when it ends it.
  bool begun_ = false;
  bool outputCreated_ = false;
  JobOutcome::Failure failure_ = JobOutcome::Failure::kNone;
  int crashSignal_ = -1;                        // >= 0: the worker process ended without a report
  int systemError_ = 0;                         // the errno of a failed write of the output
  FullFileSystems* fullFileSystems_ = nullptr;  // set before the run starts
  std::optional<OutputRoom> outputRoom_;        // measured as the run begins
  std::atomic<int32_t> lastFrames_{-1};
  JobOutcome outcome_;                                   // written once, by the ending thread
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
