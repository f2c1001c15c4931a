/*
 * Implements the component's job list and its queue. Jobs are checked as they are added and given
 * outputs, then started either each in its own thread (Parallel > 0) or one at a time through
 * tasks posted to a run loop. Every job's end arrives in DoTerminate, which counts it, gives its
 * queue place to the next job and, after the last end, raises the end of the batch with index -1.
 * The recursive section cs guards the list and the queue counters. ConfigLock wraps cs, and events
 * raised under it are delivered once the thread's outermost ConfigLock on the component is
 * released.
 */
#include "quorbel/transcoder.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "base/text.h"
#include "binding/log_level.h"
#include "component/job_checks.h"
#include "component/log_router.h"
#include "component/thread_priority.h"
#include "component/transcoder_internals.h"
#include "component/transcoder_state.h"
#include "component/worker_runner.h"
#include "setup/later_file_access.h"
#include "setup/same_file.h"

namespace quorbel {

namespace {

// The components whose configuration lock this thread holds: their events wait until it is let go.
thread_local std::vector<const TCustomTranscoder*> configLocksHeld;

// Linear search of this thread's held locks; one component may appear several times because cs is
// recursive.
bool HoldsConfigLock(const TCustomTranscoder* component) {
  return std::find(configLocksHeld.begin(), configLocksHeld.end(), component) != configLocksHeld.end();
}

constexpr int32_t kMinProgressIntervalMs = 100;
constexpr std::chrono::milliseconds kLoopStartDelay{100};

// Maps a library verbosity back to TLogLevel: -1 or below gives llQuiet, 4 and above gives llAll,
// and 0 to 3 give the enum value one higher (2 gives 3).
TLogLevel ToLogLevel(int level) {
  if (level < 0) return llQuiet;
  if (level >= 4) return llAll;
  return static_cast<TLogLevel>(level + 1);
}

std::string IndexError(int32_t index) {
  return StrPrintf("List index out of bounds (%d)", index);
}

}  // namespace

// cs for a scope; when the thread lets go of it, it delivers the events raised meanwhile.
class TCustomTranscoder::ConfigLock {
 public:
  explicit ConfigLock(TCustomTranscoder& component) : component_(component), lock_(component.state_->cs) {
    configLocksHeld.push_back(&component_);
  }
  ~ConfigLock() {
    // Removes the most recent entry for this component, so nested locks come off in reverse order;
    // base() - 1 turns the reverse iterator into the element's forward position.
    configLocksHeld.erase(std::find(configLocksHeld.rbegin(), configLocksHeld.rend(), &component_).base() -
                          1);
    // Released before delivery, so handlers run without cs.
    lock_.unlock();
    // Only the outermost release delivers; a nested release leaves the queued events to the outer
    // one.
    if (!HoldsConfigLock(&component_)) component_.state_->events.DeliverQueued();
  }
  ConfigLock(const ConfigLock&) = delete;
  ConfigLock& operator=(const ConfigLock&) = delete;

 private:
  TCustomTranscoder& component_;
  std::unique_lock<std::recursive_mutex> lock_;
};

TCustomTranscoder::TCustomTranscoder(RunLoop* loop)
    : state_(std::make_unique<State>(loop)), probe_(std::make_unique<TAVProbe>()) {
  // From here on, library log lines may be routed to this component.
  log_routing::Register(*this);
}

TCustomTranscoder::~TCustomTranscoder() {
  StopAndWaitForJobs();
  // Declared outside the block, so the jobs are destroyed after cs is released.
  std::vector<std::unique_ptr<TFFmpeg>> jobs;
  {
    std::lock_guard lock(state_->cs);
    jobs = state_->jobs.TakeAll();
  }
}

TTranscoder::~TTranscoder() {
  // The base destructor's later call returns at once, because jobsJoined is already set.
  StopAndWaitForJobs();
}

void TCustomTranscoder::StopAndWaitForJobs() {
  State& state = *state_;
  if (state.jobsJoined) return;
  state.jobsJoined = true;
  // Waits for lines being delivered to this component, and takes no new ones while the jobs stop.
  log_routing::Unregister(*this);
  {
    ConfigLock lock(*this);
    // Makes StartJob and RunJobHere return without starting anything.
    state.destroying = true;
    state.queueOpen = false;
    // Also jobs still opening their input: the open gives up at the request.
    for (const auto& job : state.jobs) job->RequestStop();
  }
  // Lets paused jobs move on to their stop checks.
  state.pause.Open();
  // Waits for a loop task that is running a job (asked to stop above), when the loop runs in
  // another thread than ours; later tasks do nothing.
  {
    std::lock_guard lock(state.loopToken->mutex);
    // A posted start task holds this mutex while it runs, so this waits for a running task; later
    // tasks find alive false.
    state.loopToken->alive = false;
  }
  // Outside the critical section: a finishing thread still takes it to report its end. The list
  // stays as it is meanwhile, so that the reports see the jobs they count.
  for (const auto& job : state.jobs) job->StopAndWait();
  // A job's events may still be running in another job's thread, or waiting in the queue.
  state.events.AwaitIdle();
}

void TCustomTranscoder::SetLogLevel(TLogLevel level) {
  logLevel_ = level;
  // Library levels sit one below the component's. Before the libraries load, LoadLibraries applies
  // the level instead.
  if (binding::LibrariesLoaded()) binding::SetLibraryLogLevel(level - 1);
}

void TCustomTranscoder::SetProgressInterval(int32_t intervalMs) {
  progressInterval_ = intervalMs <= kMinProgressIntervalMs ? kMinProgressIntervalMs : intervalMs;
}

int32_t TCustomTranscoder::JobCount() const {
  std::lock_guard lock(state_->cs);
  return state_->jobs.Count();
}

bool TCustomTranscoder::LoadLibraries(const std::string& Folder, bool NumberedNames) {
  return LoadLibraries(Folder, NumberedNames, binding::RunTimeVersion);
}

bool TCustomTranscoder::LoadLibraries(const std::string&, bool NumberedNames,
                                      const binding::VersionSource& versions) {
  if (!binding::LoadLibraries(NumberedNames, versions)) {
    lastError_ = binding::LibraryLoadError();
    return false;
  }
  // The log callback is installed only once the libraries are loaded.
  log_routing::InstallLogCallback();
  binding::SetLibraryLogLevel(LogLevel() - 1);
  return true;
}

int32_t TCustomTranscoder::AddJob(const std::string& FileName, const TInputOptions* Options) {
  std::unique_ptr<TFFmpeg> job;
  lastErrorIsRejectedOption_ = false;
  try {
    job = std::make_unique<TFFmpeg>();
    job->SetVerbosity(LogLevel() - 1);
    job->StrictOptions = strictOptions_;
    if (Options != nullptr) {
      job->InputOptions = *Options;
      // An input record without a file name takes FileName.
      if (job->InputOptions.FileName.empty()) job->InputOptions.FileName = FileName;
    } else {
      job->InputOptions.Reset();
    }
    // When a record is given, its own file name wins over FileName.
    const std::string& inputName = Options != nullptr ? job->InputOptions.FileName : FileName;
    // The options are applied only when a record is given; otherwise only the file is checked.
    const JobRefusal refusal = CheckJobInput(*job, inputName, Options != nullptr);
    if (!refusal.text.empty()) {
      lastError_ = refusal.text;
      lastErrorIsRejectedOption_ = refusal.rejectedOption;
      return -1;
    }
    // Set only after every check has passed.
    job->InputFileName = inputName;
  } catch (const std::exception& error) {
    lastError_ = error.what();
    return -1;
  }
  // Wired before the job is listed, so no listed job lacks its callbacks.
  WireCallbacks(*job);
  ConfigLock lock(*this);
  state_->jobs.Add(std::move(job));
  // Add sets Index to the old count under this lock, so Count() - 1 is this job's position.
  return state_->jobs.Count() - 1;
}

bool TCustomTranscoder::SetJobOutput(int32_t Index, const std::string& FileName,
                                     const TOutputOptions* Options) {
  TFFmpeg* job = nullptr;
  lastErrorIsRejectedOption_ = false;
  {
    ConfigLock lock(*this);
    if (!state_->jobs.Contains(Index)) {
      lastError_ = IndexError(Index);
      return false;
    }
    job = &state_->jobs[Index];
  }
  try {
    // A non-empty file name in the record wins over FileName.
    const std::string& outputName =
        Options != nullptr && !Options->FileName.empty() ? Options->FileName : FileName;
    // OverwritesAnInput has already set lastError_.
    if (OverwritesAnInput(*job, outputName)) return false;
    const JobRefusal refusal = CheckJobOutput(*job, Options, outputName);
    if (!refusal.text.empty()) {
      lastError_ = refusal.text;
      lastErrorIsRejectedOption_ = refusal.rejectedOption;
      return false;
    }
    // A job runs in a worker only when a worker program is set and JobFitsWorker accepts it.
    job->InWorker = !workerProgram_.empty() && JobFitsWorker(job->InputFileName, outputName, Options);
    if (Options != nullptr) {
      job->OutputOptions = *Options;
      // The record keeps the chosen name.
      job->OutputOptions.FileName = outputName;
    } else {
      job->OutputOptions.Reset();
    }
    job->OutputFileName = outputName;
    // Both hooks are cleared first, so a new output keeps no hook from the old record; CustomHook
    // wins when both are set.
    job->CustomHookCallback = nullptr;
    job->BeforeHookCallback = nullptr;
    if (job->OutputOptions.CustomHook) {
      job->CustomHookCallback = [this, job](TCustomFFmpeg&, TBitmap& bitmap, int32_t frameNumber, int64_t pts,
                                            bool& update, bool& stop) {
        DoCustomHook(*job, bitmap, frameNumber, pts, update, stop);
      };
    } else if (job->OutputOptions.BeforeHook) {
      job->BeforeHookCallback = [this, job](TCustomFFmpeg&, THookAction& action, int64_t pts) {
        DoBeforeHook(*job, pts, action);
      };
    }
  } catch (const std::exception& error) {
    lastError_ = error.what();
    return false;
  }
  return true;
}

int32_t TCustomTranscoder::AddJob(const JobDefinition& Definition) {
  const int32_t index = AddJob(Definition.inputFile, &Definition.input);
  if (index < 0) return -1;
  if (!SetJobOutput(index, Definition.outputFile, &Definition.output)) {
    // Saved because DeleteJob may overwrite lastError_; the caller sees why SetJobOutput refused.
    const std::string error = lastError_;
    const bool rejected = lastErrorIsRejectedOption_;
    DeleteJob(index);
    lastError_ = error;
    lastErrorIsRejectedOption_ = rejected;
    return -1;
  }
  ConfigLock lock(*this);
  // A queue that still runs takes the job as soon as it has a free place; a stopped batch ends
  // it at once, as it ended its other jobs that had not begun.
  if (state_->queueOpen && state_->parallel > 0 && state_->inFlight < state_->parallel) StartNextJob(false);
  if (state_->batchOpen && !state_->queueOpen) state_->jobs[index].Stop();
  return index;
}

bool TCustomTranscoder::OverwritesAnInput(const TFFmpeg& job, const std::string& outputName) {
  // Creating the output truncates it: a job never writes onto its own input either.
  if (IsSameFile(job.InputFileName, outputName)) {
    lastError_ = StrPrintf("Output file '%s' is the input file '%s': it would be overwritten",
                           outputName.c_str(), job.InputFileName.c_str());
    return true;
  }
  // Held so that the list does not change while the other jobs' inputs are compared.
  ConfigLock lock(*this);
  for (const std::unique_ptr<TFFmpeg>& other : state_->jobs) {
    if (other.get() != &job && IsSameFile(other->InputFileName, outputName)) {
      lastError_ = StrPrintf("Output file '%s' is the input file '%s' of job %d: it would be overwritten",
                             outputName.c_str(), other->InputFileName.c_str(), other->Index.load());
      return true;
    }
  }
  return false;
}

void TCustomTranscoder::DeleteJob(int32_t Index) {
  std::unique_ptr<TFFmpeg> job;
  {
    ConfigLock lock(*this);
    if (!state_->jobs.Contains(Index)) {
      lastError_ = IndexError(Index);
      return;
    }
    job = state_->jobs.Remove(Index);
    // Keeps the queue on the same job. With nextJobIndex at 3, deleting job 1 moves job 3 to
    // position 2, so nextJobIndex becomes 2.
    if (state_->nextJobIndex > Index) --state_->nextJobIndex;
  }
  // Freed outside the critical section: a running job's thread takes it while it ends.
  job.reset();
}

void TCustomTranscoder::ClearJobs() {
  std::vector<std::unique_ptr<TFFmpeg>> jobs;
  {
    ConfigLock lock(*this);
    jobs = state_->jobs.TakeAll();
    state_->parallel = 0;
    state_->queueOpen = false;
    // With batchOpen false, the ends that cleared jobs report while they are destroyed raise no
    // batch end.
    state_->batchOpen = false;
    state_->inFlight = 0;
  }
  lastError_.clear();
  // Destroyed outside cs, because a running job's thread takes cs as it ends.
  jobs.clear();
}

void TCustomTranscoder::StartJobs(int32_t Parallel) {
  State& state = *state_;
  // Parallel <= 0 means run-loop mode, which posts its starts to the loop.
  if (Parallel <= 0 && state.loop == nullptr) {
    lastError_ = "StartJobs(0) needs a run loop";
    return;
  }
  // Held throughout: a job started here may end, and start the next one, before this returns.
  ConfigLock lock(*this);
  // Drops partial lines held from an earlier batch.
  log_routing::ClearPendingText();
  state.nextJobIndex = 0;
  state.finishedCount = 0;
  state.inFlight = 0;
  state.parallel = Parallel;
  // With no jobs nothing starts and no end follows.
  state.queueOpen = state.jobs.Count() > 0;
  state.batchOpen = state.queueOpen;
  // Parallel 3 makes three starts; run-loop mode makes one, and each later end posts the next.
  const int32_t starts = Parallel > 0 ? Parallel : 1;
  for (int32_t started = 0; started < starts && state.queueOpen; ++started) StartNextJob(false);
}

void TCustomTranscoder::StopJobs() {
  StopAll(false);
}

void TCustomTranscoder::AbandonJobs() {
  StopAll(true);
}

void TCustomTranscoder::StopAll(bool abandon) {
  ConfigLock lock(*this);
  // Closed first, so the ends reported by stopping jobs start no further job.
  state_->queueOpen = false;
  // Running jobs are asked to stop at a safe point; jobs that never started are cancelled.
  for (const auto& job : state_->jobs) job->Stop(abandon);
  // As stopping resumed a suspended thread once: nothing of the stopped batch stays held, and
  // the next batch starts unpaused.
  state_->pause.Open();
}

void TCustomTranscoder::StopJob(int32_t Index) {
  ConfigLock lock(*this);
  if (!state_->jobs.Contains(Index)) {
    lastError_ = IndexError(Index);
    return;
  }
  state_->jobs[Index].Stop();
}

void TCustomTranscoder::PauseJobs() {
  // Running jobs halt at their next safe point, and jobs still to open their files wait before
  // opening them.
  state_->pause.Close();
}

void TCustomTranscoder::ResumeJobs() {
  state_->pause.Open();
}

void TCustomTranscoder::SetWorkerProgram(const std::string& program) {
  // StartJob copies state.runner into each job it starts, so jobs already started keep their
  // runner.
  TranscoderInternals::SetJobRunner(*this, program.empty() ? PipelineRunner() : WorkerRunner(program));
  // SetJobOutput reads this to set InWorker, so jobs that already have an output keep their
  // setting.
  workerProgram_ = program;
}

// Caller holds cs. Takes the next job that can start, if any; `afterAnEnd`: in the place of a job
// that has just ended.
void TCustomTranscoder::StartNextJob(bool afterAnEnd) {
  State& state = *state_;
  if (!state.queueOpen) return;
  // Skips jobs that are no longer idle: started, stopped, or run through RunJobHere.
  while (state.nextJobIndex < state.jobs.Count() && !state.jobs[state.nextJobIndex].CanStart()) {
    ++state.nextJobIndex;
  }
  if (state.nextJobIndex >= state.jobs.Count()) return;
  const int32_t index = state.nextJobIndex++;
  // Marks that this job's end frees a queue place.
  state.jobs[index].TakenByQueue = true;
  // Counted before the start, because a start may end the job at once and DoTerminate then
  // decrements the count.
  ++state.inFlight;
  if (state.parallel > 0) {
    StartJob(index, afterAnEnd);
    return;
  }
  // The task holds a shared token, not the State, so a task that runs after StopAndWaitForJobs
  // only checks alive.
  state.loop->PostDelayed(kLoopStartDelay, [this, token = state.loopToken, index] {
    std::lock_guard alive(token->mutex);
    if (token->alive) StartJob(index, false);
  });
}

void TCustomTranscoder::StartJob(int32_t index, bool afterAnEnd) {
  State& state = *state_;
  TFFmpeg* runHere = nullptr;
  {
    ConfigLock lock(*this);
    // The job may have been deleted, or the component may be shutting down, since the task was
    // posted.
    if (state.destroying || !state.jobs.Contains(index)) return;
    TFFmpeg& job = state.jobs[index];
    if (!job.CanStart()) return;
    // Milliseconds to microseconds: 500 becomes 500000.
    job.ProgressIntervalUs = static_cast<int64_t>(ProgressInterval()) * 1000;
    job.SetVerbosity(LogLevel() - 1);
    job.CodecThreads = CodecThreads();
    job.UseFullFileSystems(&state.fullFileSystems);
    if (state.parallel > 0) {
      // Only a start that fills the place of a job that has just ended waits JobStartDelay; the
      // first starts of a batch go at once.
      const std::chrono::milliseconds delay(afterAnEnd ? JobStartDelay() : 0);
      job.StartJobInternal(true, ThreadPriority(), state.runner, &state.pause, delay);
    } else {
      // The caller's thread is recorded, so library lines from it are routed to this job.
      job.ThreadID = std::this_thread::get_id();
      if (job.StartJobInternal(false, ThreadPriority(), state.runner, nullptr, {})) runHere = &job;
    }
  }
  // The whole run, in the caller's thread, outside the critical section.
  if (runHere != nullptr) runHere->RunJob();
}

// Runs an idle job to its end in the caller's thread, with the pause gate. It is not marked
// TakenByQueue, so its end frees no queue place.
void TCustomTranscoder::RunJobHere(int32_t index) {
  State& state = *state_;
  TFFmpeg* job = nullptr;
  {
    ConfigLock lock(*this);
    if (state.destroying || !state.jobs.Contains(index) || !state.jobs[index].CanStart()) return;
    job = &state.jobs[index];
    job->ProgressIntervalUs = static_cast<int64_t>(ProgressInterval()) * 1000;
    job->SetVerbosity(LogLevel() - 1);
    job->CodecThreads = CodecThreads();
    job->ThreadID = std::this_thread::get_id();
    if (!job->StartJobInternal(false, ThreadPriority(), state.runner, &state.pause, {})) return;
  }
  std::string error;
  // This changes the priority of the caller's own thread.
  if (!ApplyThreadPriority(ThreadPriority(), error)) job->Log(0, error);
  // Outside the critical section, like a job's own thread.
  job->RunJob();
}

void TCustomTranscoder::WireCallbacks(TFFmpeg& job) {
  TFFmpeg* target = &job;
  job.FilesOpenedCallback = [this](TFFmpeg& opened) {
    if (OnFilesOpened) OnFilesOpened(opened.Index, LaterFileAccessOf(opened));
  };
  job.LogCallback = [this, target](TCustomFFmpeg&, int level, const std::string& text) {
    DoLog(target, level, text);
  };
  job.ProgressCallback = [this, target](TCustomFFmpeg&, int32_t frameNumber, int32_t fps,
                                        int32_t currentDurationMs, float quality, float bitRate,
                                        int64_t currentSizeBytes, int32_t totalOutputDurationMs) {
    // Recorded before the event, so the job's outcome holds the last frame count.
    target->NoteFrames(frameNumber);
    DoProgress(*target, frameNumber, fps, currentDurationMs, quality, bitRate, currentSizeBytes,
               totalOutputDurationMs);
  };
  job.TerminateCallback = [this, target](TCustomFFmpeg&) { DoTerminate(target); };
}

void TCustomTranscoder::DoBeforeHook(TFFmpeg& job, int64_t pts, THookAction& action) {
  if (OnBeforeHook) OnBeforeHook(job.Index, pts, action);
}

void TCustomTranscoder::DoCustomHook(TFFmpeg& job, TBitmap& bitmap, int32_t frameNumber, int64_t pts,
                                     bool& update, bool& stop) {
  if (OnCustomHook) OnCustomHook(job.Index, bitmap, frameNumber, pts, update, stop);
}

void TCustomTranscoder::RaiseEvent(std::function<void()> event) {
  // Events raised while this thread holds a ConfigLock on the component wait until that lock's
  // outermost release delivers them.
  state_->events.Raise(std::move(event), !HoldsConfigLock(this));
}

void TCustomTranscoder::DoLog(TFFmpeg* job, int level, const std::string& text) {
  // Index -1 stands for lines that belong to no job.
  RaiseLog(job != nullptr ? job->Index.load() : -1, level, text);
}

void TCustomTranscoder::RaiseLog(int32_t index, int level, const std::string& text) {
  RaiseEvent([this, index, level, text] {
    if (OnLog) OnLog(index, ToLogLevel(level), text);
  });
}

void TCustomTranscoder::DoProgress(TFFmpeg& job, int32_t frameNumber, int32_t fps, int32_t currentDurationMs,
                                   float quality, float bitRate, int64_t currentSizeBytes,
                                   int32_t totalOutputDurationMs) {
  // Read now, so the event carries the index the job has at raise time, even if a deletion
  // renumbers the jobs before delivery.
  const int32_t index = job.Index;
  RaiseEvent([=, this] {
    if (OnProgress) {
      OnProgress(index, frameNumber, fps, currentDurationMs, quality, bitRate, currentSizeBytes,
                 totalOutputDurationMs);
    }
  });
}

void TCustomTranscoder::DoTerminate(TFFmpeg* job) {
  State& state = *state_;
  // The job's end is raised before it is counted: whoever counts the last end raises the end of
  // the batch after it.
  if (job != nullptr) {
    // Copied now, because the event may run after the job has changed or gone.
    const int32_t index = job->Index;
    const bool finished = job->state.Finished();
    const bool failed = job->state.Failed();
    const std::string message = job->ErrorMessage;
    RaiseEvent([=, this, outcome = job->Outcome()] {
      if (OnTerminate) OnTerminate(index, finished, failed, message);
      if (OnJobEnd) OnJobEnd(index, outcome);
    });
  }
  ConfigLock lock(*this);
  if (job != nullptr) {
    // Every end is counted, including those of jobs the queue did not take.
    ++state.finishedCount;
    if (job->TakenByQueue) {
      job->TakenByQueue = false;
      --state.inFlight;
      const int32_t before = state.inFlight;
      StartNextJob(true);
      // The freed place went to a new job, whose own end comes later, so the batch is not over.
      if (state.inFlight > before) return;
    }
  }
  // With 3 jobs, the third end raises OnTerminate(-1, true, false, ""); >= also covers a list that
  // shrank through deletions.
  if (state.batchOpen && state.finishedCount >= state.jobs.Count()) {
    state.queueOpen = false;
    state.batchOpen = false;
    RaiseEvent([this] {
      if (OnTerminate) OnTerminate(-1, true, false, "");
      log_routing::ClearPendingText();
    });
  }
}

void RouteLibraryLine(TCustomTranscoder& component, std::thread::id thread, const void* codecOwner, int level,
                      const std::string& text) {
  int32_t index = -1;
  {
    TCustomTranscoder::ConfigLock lock(component);
    for (const auto& job : component.state_->jobs) {
      // Only a running job: a finished one may have left its id to a thread that runs another.
      if (!job->state.IsRunning()) continue;
      // A line belongs to a job when it comes from the job's thread or one of its stage threads,
      // or from a codec context the job owns.
      if (job->ThreadID.load() == thread || job->RunsOnStageThread(thread) ||
          (codecOwner != nullptr && codecOwner == job.get())) {
        index = job->Index;
        break;
      }
    }
  }
  // Outside the lock: a handler that logs itself gets its line at once.
  component.RaiseLog(index, level, text);
}

TFFmpegList& TranscoderInternals::Jobs(TCustomTranscoder& component) {
  return component.state_->jobs;
}

void TranscoderInternals::SetJobRunner(TCustomTranscoder& component, const JobRunner& runner) {
  TCustomTranscoder::ConfigLock lock(component);
  // Under the lock, because StartJob reads the runner under cs.
  component.state_->runner = runner;
}

PauseGate& TranscoderInternals::Pause(TCustomTranscoder& component) {
  return component.state_->pause;
}

}  // namespace quorbel
