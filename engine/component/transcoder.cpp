#include "quorbel/transcoder.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "base/text.h"
#include "binding/log_level.h"
#include "component/event_delivery.h"
#include "component/ffmpeg_job.h"
#include "component/job_runner.h"
#include "component/log_router.h"
#include "component/worker_runner.h"
#include "job/pause_gate.h"
#include "options/record_options.h"
#include "setup/file_setup.h"
#include "setup/same_file.h"

namespace quorbel {

// Tasks posted to the caller's loop hold this; the destructor ends it, after which the tasks do
// nothing.
struct LoopToken {
  std::mutex mutex;
  bool alive = true;  // guarded by mutex
};

namespace {

// The components whose configuration lock this thread holds: their events wait until it is let go.
thread_local std::vector<const TCustomTranscoder*> configLocksHeld;

bool HoldsConfigLock(const TCustomTranscoder* component) {
  return std::find(configLocksHeld.begin(), configLocksHeld.end(), component) != configLocksHeld.end();
}

constexpr int32_t kMinProgressIntervalMs = 100;
constexpr std::chrono::milliseconds kLoopStartDelay{100};

TLogLevel ToLogLevel(int level) {
  if (level < 0) return llQuiet;
  if (level >= 4) return llAll;
  return static_cast<TLogLevel>(level + 1);
}

std::string IndexError(int32_t index) {
  return StrPrintf("List index out of bounds (%d)", index);
}

}  // namespace

// cs_ for a scope; when the thread lets go of it, it delivers the events raised meanwhile.
class TCustomTranscoder::ConfigLock {
 public:
  explicit ConfigLock(TCustomTranscoder& component) : component_(component), lock_(component.cs_) {
    configLocksHeld.push_back(&component_);
  }
  ~ConfigLock() {
    configLocksHeld.erase(std::find(configLocksHeld.rbegin(), configLocksHeld.rend(), &component_).base() -
                          1);
    lock_.unlock();
    if (!HoldsConfigLock(&component_)) component_.events_->DeliverQueued();
  }
  ConfigLock(const ConfigLock&) = delete;
  ConfigLock& operator=(const ConfigLock&) = delete;

 private:
  TCustomTranscoder& component_;
  std::unique_lock<std::recursive_mutex> lock_;
};

TCustomTranscoder::TCustomTranscoder(RunLoop* loop)
    : jobs_(std::make_unique<TFFmpegList>()),
      runner_(std::make_unique<JobRunner>(PipelineRunner())),
      loop_(loop),
      loopToken_(std::make_shared<LoopToken>()),
      probe_(std::make_unique<TAVProbe>()),
      pause_(std::make_unique<PauseGate>()),
      events_(std::make_unique<EventDelivery>()) {
  log_routing::Register(*this);
}

TCustomTranscoder::~TCustomTranscoder() {
  StopAndWaitForJobs();
  std::vector<std::unique_ptr<TFFmpeg>> jobs;
  {
    std::lock_guard lock(cs_);
    jobs = jobs_->TakeAll();
  }
}

TTranscoder::~TTranscoder() {
  StopAndWaitForJobs();
}

void TCustomTranscoder::StopAndWaitForJobs() {
  if (jobsJoined_) return;
  jobsJoined_ = true;
  log_routing::Unregister(*this);
  {
    ConfigLock lock(*this);
    destroying_ = true;
    pendingCount_ = 0;
    for (const auto& job : *jobs_) job->RequestStop();
  }
  pause_->Open();
  // Waits for a loop task that is running a job (asked to stop above), when the loop runs in
  // another thread than ours; later tasks do nothing.
  {
    std::lock_guard lock(loopToken_->mutex);
    loopToken_->alive = false;
  }
  // Outside the critical section: a finishing thread still takes it to report its end. The list
  // stays as it is meanwhile, so that the reports see the jobs they count.
  for (const auto& job : *jobs_) job->StopAndWait();
  // A job's events may still be running in another job's thread, or waiting in the queue.
  events_->AwaitIdle();
}

void TCustomTranscoder::SetLogLevel(TLogLevel level) {
  logLevel_ = level;
  if (binding::LibrariesLoaded()) binding::SetLibraryLogLevel(level - 1);
}

void TCustomTranscoder::SetProgressInterval(int32_t intervalMs) {
  progressInterval_ = intervalMs <= kMinProgressIntervalMs ? kMinProgressIntervalMs : intervalMs;
}

int32_t TCustomTranscoder::JobCount() const {
  std::lock_guard lock(cs_);
  return jobs_->Count();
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
      if (job->InputOptions.FileName.empty()) job->InputOptions.FileName = FileName;
      ApplyInputOptions(*job, job->InputOptions);
    } else {
      job->InputOptions.Reset();
    }
    const std::string& inputName = Options != nullptr ? job->InputOptions.FileName : FileName;
    if (!OpenInput(*job, inputName)) {
      lastError_ = job->LastErrorText;
      lastErrorIsRejectedOption_ = job->OptionRejected;
      return -1;
    }
    job->InputFileName = inputName;
  } catch (const std::exception& error) {
    lastError_ = error.what();
    lastErrorIsRejectedOption_ = job != nullptr && job->OptionRejected;
    return -1;
  }
  WireCallbacks(*job);
  ConfigLock lock(*this);
  jobs_->Add(std::move(job));
  return jobs_->Count() - 1;
}

bool TCustomTranscoder::SetJobOutput(int32_t Index, const std::string& FileName,
                                     const TOutputOptions* Options) {
  TFFmpeg* job = nullptr;
  lastErrorIsRejectedOption_ = false;
  {
    ConfigLock lock(*this);
    if (!jobs_->Contains(Index)) {
      lastError_ = IndexError(Index);
      return false;
    }
    job = &(*jobs_)[Index];
  }
  try {
    job->OptionRejected = false;
    job->InWorker =
        !workerProgram_.empty() &&
        JobFitsWorker(job->InputFileName,
                      Options != nullptr && !Options->FileName.empty() ? Options->FileName : FileName,
                      Options);
    if (Options != nullptr) {
      job->OutputOptions = *Options;
      if (job->OutputOptions.FileName.empty()) job->OutputOptions.FileName = FileName;
      // The worker loads the job's plug-ins; here they are left out.
      TOutputOptions applied = job->OutputOptions;
      if (job->InWorker) applied.ExtOptions = WithoutPluginHooks(applied.ExtOptions);
      ApplyOutputOptions(*job, applied);
      if (job->OutputOptions.CustomHook) {
        job->CustomHookCallback = [this, job](TCustomFFmpeg&, TBitmap& bitmap, int32_t frameNumber,
                                              int64_t pts, bool& update, bool& stop) {
          DoCustomHook(*job, bitmap, frameNumber, pts, update, stop);
        };
      } else if (job->OutputOptions.BeforeHook) {
        job->BeforeHookCallback = [this, job](TCustomFFmpeg&, THookAction& action, int64_t pts) {
          DoBeforeHook(*job, pts, action);
        };
      }
    } else {
      job->OutputOptions.Reset();
    }
    const std::string& outputName = Options != nullptr ? job->OutputOptions.FileName : FileName;
    if (IsInputOfAnotherJob(*job, outputName)) return false;
    if (!CreateOutput(*job, outputName)) {
      lastError_ = job->LastErrorText;
      lastErrorIsRejectedOption_ = job->OptionRejected;
      return false;
    }
  } catch (const std::exception& error) {
    lastError_ = error.what();
    lastErrorIsRejectedOption_ = job->OptionRejected;
    return false;
  }
  return true;
}

bool TCustomTranscoder::IsInputOfAnotherJob(const TFFmpeg& job, const std::string& outputName) {
  ConfigLock lock(*this);
  for (const std::unique_ptr<TFFmpeg>& other : *jobs_) {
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
    if (!jobs_->Contains(Index)) {
      lastError_ = IndexError(Index);
      return;
    }
    job = jobs_->Remove(Index);
  }
  // Freed outside the critical section: a running job's thread takes it while it ends.
  job.reset();
}

void TCustomTranscoder::ClearJobs() {
  std::vector<std::unique_ptr<TFFmpeg>> jobs;
  {
    ConfigLock lock(*this);
    jobs = jobs_->TakeAll();
    parallel_ = 0;
    pendingCount_ = 0;
  }
  lastError_.clear();
  jobs.clear();
}

void TCustomTranscoder::StartJobs(int32_t Parallel) {
  if (Parallel <= 0 && loop_ == nullptr) {
    lastError_ = "StartJobs(0) needs a run loop";
    return;
  }
  // Held throughout: a job started here may end, and start the next one, before this returns.
  ConfigLock lock(*this);
  log_routing::ClearPendingText();
  nextJobIndex_ = 0;
  finishedCount_ = 0;
  parallel_ = Parallel;
  pendingCount_ = jobs_->Count();
  const int32_t starts = Parallel > 0 ? Parallel : 1;
  for (int32_t started = 0; started < starts && pendingCount_ > 0; ++started) StartNextJob();
}

void TCustomTranscoder::StopJobs() {
  ConfigLock lock(*this);
  pendingCount_ = 0;
  for (const auto& job : *jobs_) job->Stop();
  // As stopping resumed a suspended thread once: nothing of the stopped batch stays held, and
  // the next batch starts unpaused.
  pause_->Open();
}

void TCustomTranscoder::PauseJobs() {
  pause_->Close();
}

void TCustomTranscoder::ResumeJobs() {
  pause_->Open();
}

void TCustomTranscoder::SetJobRunner(const JobRunner& runner) {
  ConfigLock lock(*this);
  *runner_ = runner;
}

void TCustomTranscoder::SetWorkerProgram(const std::string& program) {
  SetJobRunner(program.empty() ? PipelineRunner() : WorkerRunner(program));
  workerProgram_ = program;
}

// Caller holds cs_.
void TCustomTranscoder::StartNextJob() {
  if (pendingCount_ <= 0) return;
  --pendingCount_;
  // Taken before the start: a job that fails at once ends, and starts the next, inside it.
  const int32_t index = nextJobIndex_++;
  if (parallel_ > 0) {
    StartJob(index);
    return;
  }
  loop_->PostDelayed(kLoopStartDelay, [this, token = loopToken_, index] {
    std::lock_guard alive(token->mutex);
    if (token->alive) StartJob(index);
  });
}

void TCustomTranscoder::StartJob(int32_t index) {
  TFFmpeg* runHere = nullptr;
  {
    ConfigLock lock(*this);
    if (destroying_ || !jobs_->Contains(index)) return;
    TFFmpeg& job = (*jobs_)[index];
    if (!job.CanStart()) return;
    job.ProgressIntervalUs = static_cast<int64_t>(ProgressInterval()) * 1000;
    job.SetVerbosity(LogLevel() - 1);
    job.CodecThreads = CodecThreads();
    if (parallel_ > 0) {
      job.StartJobInternal(true, ThreadPriority(), *runner_, pause_.get());
    } else {
      job.ThreadID = std::this_thread::get_id();
      if (job.StartJobInternal(false, ThreadPriority(), *runner_, nullptr)) runHere = &job;
    }
  }
  // The whole run, in the caller's thread, outside the critical section.
  if (runHere != nullptr) runHere->RunJob();
}

void TCustomTranscoder::WireCallbacks(TFFmpeg& job) {
  TFFmpeg* target = &job;
  job.LogCallback = [this, target](TCustomFFmpeg&, int level, const std::string& text) {
    DoLog(target, level, text);
  };
  job.ProgressCallback = [this, target](TCustomFFmpeg&, int32_t frameNumber, int32_t fps,
                                        int32_t currentDurationMs, float quality, float bitRate,
                                        int64_t currentSizeBytes, int32_t totalOutputDurationMs) {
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
  events_->Raise(std::move(event), !HoldsConfigLock(this));
}

void TCustomTranscoder::DoLog(TFFmpeg* job, int level, const std::string& text) {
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
  const int32_t index = job.Index;
  RaiseEvent([=, this] {
    if (OnProgress) {
      OnProgress(index, frameNumber, fps, currentDurationMs, quality, bitRate, currentSizeBytes,
                 totalOutputDurationMs);
    }
  });
}

void TCustomTranscoder::DoTerminate(TFFmpeg* job) {
  // The job's end is raised before it is counted: whoever counts the last end raises the end of
  // the batch after it.
  if (job != nullptr) {
    const int32_t index = job->Index;
    const bool finished = job->state.Finished();
    const bool failed = job->state.Failed();
    const std::string message = job->ErrorMessage;
    RaiseEvent([=, this] {
      if (OnTerminate) OnTerminate(index, finished, failed, message);
    });
  }
  ConfigLock lock(*this);
  if (job != nullptr) {
    ++finishedCount_;
    if (pendingCount_ > 0) {
      StartNextJob();
      return;
    }
  }
  if (finishedCount_ >= jobs_->Count()) {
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
    for (const auto& job : *component.jobs_) {
      // Only a running job: a finished one may have left its id to a thread that runs another.
      if (!job->state.IsRunning()) continue;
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

}  // namespace quorbel
