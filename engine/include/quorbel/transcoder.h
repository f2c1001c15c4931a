// TTranscoder: the engine as a component. A caller adds one job per input file (AddJob), gives it
// an output (SetJobOutput), starts the jobs (StartJobs) and learns of their progress, log lines
// and end through events. Adding a job and giving it its output check the job without opening
// any media; the job opens its input and creates its output when it runs, in a worker thread of
// its own, in the caller's thread, or (worker mode) in a process of its own.
//
// Threads. Configuration calls (LoadLibraries, AddJob, SetJobOutput, DeleteJob, ClearJobs,
// property setters, assigning events) belong to one thread, the caller's. StartJobs, StopJobs,
// StopJob, PauseJobs and ResumeJobs may come from any thread, also from a handler. Events run in
// the thread that produces them, mostly a job's thread. OnLog, OnProgress, OnTerminate and
// OnJobEnd never overlap: while one handler runs, events raised by other threads wait in a queue
// and run, in order, in the thread of that handler once it returns, so a slow handler holds up no
// job and no configuration call. No engine lock is held while a handler runs. Handlers must not
// throw, must not call the configuration calls (post them to the caller's loop instead) and must
// not destroy the component.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "quorbel/bitmap.h"
#include "quorbel/hook_action.h"
#include "quorbel/job_definition.h"
#include "quorbel/job_outcome.h"
#include "quorbel/later_file_access.h"
#include "quorbel/library_binding.h"
#include "quorbel/options.h"
#include "quorbel/probe.h"
#include "quorbel/run_loop.h"

namespace quorbel {

class TFFmpeg;

// The library's numeric log level is always the ordinal minus one (-1 ... 3).
enum TLogLevel : int32_t { llQuiet = 0, llError = 1, llInfo = 2, llDebug = 3, llAll = 4 };

// Priority of the worker threads.
enum TConvertPriority : int32_t { tpIdle = 0, tpLowest = 1, tpLower = 2, tpNormal = 3 };

// AIndex is the job's Index, or -1 where stated.
using TBeforeHookEvent = std::function<void(int32_t AIndex, int64_t APTS, THookAction& AHookAction)>;
using TCustomHookEvent = std::function<void(int32_t AIndex, TBitmap& ABitmap, int32_t AFrameNumber,
                                            int64_t APTS, bool& AUpdate, bool& AStopHook)>;
using TLogEvent = std::function<void(int32_t AIndex, TLogLevel ALogLevel, const std::string& AMsg)>;
using TProgressEvent =
    std::function<void(int32_t AIndex, int32_t AFrameNumber, int32_t AFPS, int32_t ACurrentDuration,
                       float AQuality, float ABitRate, int64_t ACurrentSize, int32_t ATotalOutputDuration)>;
// After every job: (Index, reached its end, failed, failure message). After the last one of a
// StartJobs call: (-1, true, false, "").
using TTerminateEvent =
    std::function<void(int32_t AIndex, bool AFinished, bool AException, const std::string& AMessage)>;
// After every job, right after its OnTerminate and in the same delivery: how it ended.
using TJobEndEvent = std::function<void(int32_t AIndex, const JobOutcome& AOutcome)>;
// In the job's thread, once its input is open and its output created and before its run opens a
// codec or starts a thread: what the job will still open by name (the worker confines itself
// here). What it throws fails the job with the exception's text.
using TFilesOpenedEvent = std::function<void(int32_t AIndex, const LaterFileAccessList& ALater)>;

class TCustomTranscoder {
 public:
  // `loop` is where StartJobs(0) begins each job; without one only StartJobs(n > 0) works.
  explicit TCustomTranscoder(RunLoop* loop = nullptr);
  // Stops every running job and waits for its thread and for the delivery of the events it
  // raised, then frees the jobs and the probe.
  virtual ~TCustomTranscoder();
  TCustomTranscoder(const TCustomTranscoder&) = delete;
  TCustomTranscoder& operator=(const TCustomTranscoder&) = delete;

  // Also sets the libraries' log level (ordinal - 1) when they are bound.
  TLogLevel LogLevel() const { return logLevel_; }
  void SetLogLevel(TLogLevel level);
  // Milliseconds between progress reports; values <= 100 are stored as 100.
  int32_t ProgressInterval() const { return progressInterval_; }
  void SetProgressInterval(int32_t intervalMs);
  TConvertPriority ThreadPriority() const { return threadPriority_; }
  void SetThreadPriority(TConvertPriority priority) { threadPriority_ = priority; }
  // Threads of each decoder and encoder; 0 (the default) = one per core. Negative values store 0.
  int32_t CodecThreads() const { return codecThreads_; }
  void SetCodecThreads(int32_t threads) { codecThreads_ = threads < 0 ? 0 : threads; }
  // Milliseconds a job that StartJobs(n > 0) starts in the place of one that ended waits before
  // it opens its files (a stop request ends the wait); 0, the default, starts it at once.
  int32_t JobStartDelay() const { return jobStartDelayMs_; }
  void SetJobStartDelay(int32_t delayMs) { jobStartDelayMs_ = delayMs < 0 ? 0 : delayMs; }
  std::string Version() const { return "2.0b"; }
  const std::string& About() const { return about_; }
  void SetAbout(const std::string& about) { about_ = about; }
  // Text of the last failed operation.
  const std::string& LastError() const { return lastError_; }
  // Whether the last AddJob or SetJobOutput that failed was refused an option value: one the
  // engine rejects (option text, a record field, a codec name) or, with StrictOptions, one the
  // libraries reject; false when it failed on a file.
  bool LastErrorIsRejectedOption() const { return lastErrorIsRejectedOption_; }
  // Off (the default): a value the libraries reject for one of their named options ("ab=abc")
  // is logged ("Invalid value 'abc' for option 'ab'") and the option dropped; the job goes on.
  // On: AddJob and SetJobOutput fail with that message instead.
  bool StrictOptions() const { return strictOptions_; }
  void SetStrictOptions(bool strict) { strictOptions_ = strict; }
  TAVProbe& Probe() { return *probe_; }
  // Worker mode. With the path of the worker program (quorbel-worker, see worker_program.h) each
  // started job runs in a child process of its own, which opens its files, so that a crash while
  // converting (a decoder, a frame-hook plug-in) fails that job alone, with "The conversion
  // process crashed (signal 11)" or the like, and its incomplete output removed; this process
  // opens none of the job's media. Events, StopJobs, PauseJobs and ResumeJobs behave as in this
  // process. Jobs with hook events (OnBeforeHook, OnCustomHook: their frames come to this
  // process) and jobs that read or write standard input or output or a pipe still run here;
  // which is settled by SetJobOutput. No worker outlives the job's thread, nor this process.
  // Empty (the default): every job runs in this process.
  const std::string& WorkerProgram() const { return workerProgram_; }
  void SetWorkerProgram(const std::string& program);
  int32_t JobCount() const;

  // Binds the media libraries, which are linked, so `Folder` names no place to load them from:
  // the check is that their major versions match the build (see library_binding.h). Then installs
  // the log routing and the log level. On failure LastError holds the binder's text.
  bool LoadLibraries(const std::string& Folder, bool NumberedNames);
  bool LoadLibraries(const std::string& Folder, bool NumberedNames, const binding::VersionSource& versions);

  // Creates a job for `FileName` configured by `Options` (may be null: defaults). Returns its
  // Index, or -1 with LastError set when the option text or a value is refused, or the input is
  // missing or unreadable (a local file; other names are tried when the job runs). Nothing is
  // opened: what opening the input finds wrong fails the job when it runs. An empty FileName in
  // `Options` means `FileName`.
  int32_t AddJob(const std::string& FileName, const TInputOptions* Options);
  // Applies `Options` (may be null: defaults) to job `Index` and lays out its output without
  // creating it. Returns false with LastError set when an option value is refused, the output
  // would overwrite an input of a listed job, or the output's folder cannot be written to.
  bool SetJobOutput(int32_t Index, const std::string& FileName, const TOutputOptions* Options);
  // AddJob and SetJobOutput in one: the job is listed only when both succeed. While the queue of
  // StartJobs(n > 0) runs, the job joins it; after StopJobs, it ends at once as stopped.
  int32_t AddJob(const JobDefinition& Definition);
  // Frees job `Index` (stopping it first if it runs) and renumbers the jobs after it.
  void DeleteJob(int32_t Index);
  // Frees every job, clears LastError.
  void ClearJobs();

  // Starts the jobs in list order, at most `Parallel` at once, each in a thread of its own, the
  // next one as soon as one ends; jobs added meanwhile join the queue. With Parallel <= 0 the
  // jobs run one after another in the thread of the run loop, each begun from the loop 100 ms
  // after the previous one ended.
  void StartJobs(int32_t Parallel);
  // Asks every running job to stop at its next safe point (its output keeps its trailer), also
  // one that is still opening its input; jobs not yet started never start and report
  // OnTerminate(Index, false, false, "") from a short-lived thread. Ends a pause (PauseJobs).
  void StopJobs();
  // StopJobs for a caller that throws the outputs away: a running job ends at once instead of at
  // a safe point, the frames queued in its run are dropped, nothing is drained or finished, and
  // its output is removed. The job still ends as stopped (JobOutcome kStopped, no output file).
  void AbandonJobs();
  // StopJobs for job `Index` alone; the others go on (and a pause holds).
  void StopJob(int32_t Index);
  // Hold / release every job that runs in a thread of its own at its next safe point; a job that
  // starts in a thread of its own while the jobs are held waits at its first safe point. Jobs that
  // run in the caller's thread are not affected. A held job asked to stop goes on to its end.
  void PauseJobs();
  void ResumeJobs();
  // Runs job `Index` to its end in the calling thread, as StartJobs(1) would in a thread of its
  // own: the pause gate holds it, and StopJobs, PauseJobs and ResumeJobs from other threads act
  // on it; no end of the batch follows. For a process that must start no thread before the job's
  // files are open (the worker, see OnFilesOpened). Does nothing for a job that cannot start.
  void RunJobHere(int32_t Index);

  TBeforeHookEvent OnBeforeHook;
  TCustomHookEvent OnCustomHook;
  TLogEvent OnLog;
  TProgressEvent OnProgress;
  TTerminateEvent OnTerminate;
  TJobEndEvent OnJobEnd;
  // Raised directly, not through the event delivery; not for jobs that run in a worker process.
  TFilesOpenedEvent OnFilesOpened;

 protected:
  // For destructors: stops every running job and waits for its thread and for the delivery of
  // the events it raised; afterwards no job starts, and later calls do nothing. Until it returns,
  // jobs' threads call into this component, so a class deriving from this one calls it first
  // thing in its own destructor: its part must not go while a job's thread still calls through it.
  void StopAndWaitForJobs();

 private:
  struct State;
  class ConfigLock;
  friend class TranscoderInternals;
  friend void RouteLibraryLine(TCustomTranscoder& component, std::thread::id thread, const void* codecOwner,
                               int level, const std::string& text);

  // The jobs' callbacks end here. Hooks call their event directly; DoLog, DoProgress and
  // DoTerminate raise theirs through the component's event delivery. A null job: a line or end
  // that belongs to no job. `level`: -1 the message of an exception that ended the job, 0 errors,
  // 1 notices, 2 debug.
  virtual void DoBeforeHook(TFFmpeg& job, int64_t pts, THookAction& action);
  virtual void DoCustomHook(TFFmpeg& job, TBitmap& bitmap, int32_t frameNumber, int64_t pts, bool& update,
                            bool& stop);
  virtual void DoLog(TFFmpeg* job, int level, const std::string& text);
  virtual void DoProgress(TFFmpeg& job, int32_t frameNumber, int32_t fps, int32_t currentDurationMs,
                          float quality, float bitRate, int64_t currentSizeBytes,
                          int32_t totalOutputDurationMs);
  // Reports the job's end and starts the next pending job in this same thread; after the last
  // job reports the end of the batch.
  virtual void DoTerminate(TFFmpeg* job);

  // Runs `event` through the event delivery (deferred while this thread holds the configuration
  // lock).
  void RaiseEvent(std::function<void()> event);
  void RaiseLog(int32_t index, int level, const std::string& text);
  void StopAll(bool abandon);
  void StartNextJob(bool afterAnEnd);
  void StartJob(int32_t index, bool afterAnEnd);
  void WireCallbacks(TFFmpeg& job);
  // Whether writing `outputName` would overwrite what a listed job (or `job` itself) reads; says
  // so in lastError_.
  bool OverwritesAnInput(const TFFmpeg& job, const std::string& outputName);

  // The job list, the scheduler and the locks (see transcoder_state.h).
  std::unique_ptr<State> state_;
  std::unique_ptr<TAVProbe> probe_;

  // Read by whichever thread starts a job.
  std::atomic<TLogLevel> logLevel_{llInfo};
  std::atomic<int32_t> progressInterval_{500};
  std::atomic<TConvertPriority> threadPriority_{tpNormal};
  std::atomic<int32_t> codecThreads_{0};
  std::atomic<int32_t> jobStartDelayMs_{0};
  std::string about_;
  std::string workerProgram_;  // the configuring thread's
  std::string lastError_;      // the configuring thread's
  // The configuring thread's too.
  bool lastErrorIsRejectedOption_ = false;
  bool strictOptions_ = false;
};

// Publishes the properties and events of TCustomTranscoder; adds nothing.
class TTranscoder : public TCustomTranscoder {
 public:
  using TCustomTranscoder::TCustomTranscoder;
  // Stops and waits for the jobs before its own part goes (see StopAndWaitForJobs).
  ~TTranscoder() override;
};

}  // namespace quorbel
