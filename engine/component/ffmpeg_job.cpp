#include "component/ffmpeg_job.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "binding/output_write_error.h"
#include "component/job_threads.h"
#include "options/record_options.h"
#include "quorbel/exceptions.h"
#include "setup/file_setup.h"

extern "C" {
#include <libavutil/error.h>
}

namespace quorbel {

namespace {

using Failure = JobOutcome::Failure;

// Runs one step of applying an option record: what it throws was a refused value.
template <typename Apply>
void ApplyRecord(const Apply& apply) {
  try {
    apply();
  } catch (const std::exception& error) {
    throw JobFailure(Failure::kOption, error.what());
  }
}

}  // namespace

TFFmpeg::TFFmpeg() = default;

TFFmpeg::~TFFmpeg() {
  StopAndWait();
}

void TFFmpeg::StopAndWait() {
  RequestStop();
  // Joins: the thread may still be reporting the job's end.
  thread_.reset();
  terminateThread_.reset();
}

bool TFFmpeg::StartJobInternal(bool threaded, TConvertPriority priority, const JobRunner& runner,
                               PauseGate* pauseGate, std::chrono::milliseconds startDelay) {
  if (!state.Start()) return false;
  try {
    if (OutputFileName.empty()) {
      failure_ = Failure::kOutput;
      throw FFMpegException("Must supply at least one output file");
    }
    if (InputFileName.empty()) {
      failure_ = Failure::kInput;
      throw FFMpegException("Must supply at least one input file");
    }
    runner_ = runner;
    begun_ = true;
    startDelay_ = threaded ? startDelay : std::chrono::milliseconds(0);
    Priority = threaded ? priority : tpNormal;
    UsePauseGate(pauseGate);
    if (threaded) thread_ = std::make_unique<TFFmpegThread>(*this, priority);
    return true;
  } catch (const std::exception& error) {
    // Also a thread that could not be created.
    if (failure_ == Failure::kNone) failure_ = Failure::kConversion;
    Fail(error.what());
    FinishJob(true);
    return false;
  }
}

void TFFmpeg::OpenFiles() {
  ApplyRecord([this] { ApplyInputOptions(*this, InputOptions); });
  if (!OpenInput(*this, InputFileName)) {
    throw JobFailure(OptionRejected ? Failure::kOption : Failure::kInput, LastErrorText);
  }
  // A stop cuts the reading of the input short, and what was read may not tell its streams:
  // nothing is created for it.
  if (StopRequested()) return;
  ApplyRecord([this] { ApplyOutputOptions(*this, OutputOptions); });
  if (!CreateOutput(*this, OutputFileName)) {
    throw JobFailure(OptionRejected ? Failure::kOption : Failure::kOutput, LastErrorText);
  }
  outputCreated_ = true;
}

void TFFmpeg::RunJob() {
  bool failed = false;
  try {
    DelayStart(startDelay_);
    // A job started while the jobs are held waits here, before it opens anything.
    WaitWhilePaused();
    if (!StopRequested()) {
      RefuseFullFileSystem();
      if (!InWorker) OpenFiles();
      if (outputCreated_ && FilesOpenedCallback) FilesOpenedCallback(*this);
      // A stop while the input was opened leaves nothing to convert.
      if (InWorker || outputCreated_) runner_.transcode(*this);
    }
  } catch (const JobFailure& error) {
    // A stop that cut the opening of the input short ends the job as stopped.
    if (!(StopRequested() && error.Failure() == Failure::kInput)) {
      failure_ = error.Failure();
      systemError_ = error.SystemError();
      if (error.Logged()) {
        ErrorMessage = error.what();
      } else {
        Fail(error.what());
      }
      failed = true;
    }
  } catch (const WorkerEnded& error) {
    crashSignal_ = error.Signal();
    Fail(error.what());
    failed = true;
  } catch (const OutputWriteError& error) {
    failure_ = Failure::kOutput;
    systemError_ = AVUNERROR(error.Code());
    Fail(error.what());
    failed = true;
  } catch (const std::exception& error) {
    failure_ = Failure::kConversion;
    Fail(error.what());
    failed = true;
  } catch (...) {
    failure_ = Failure::kConversion;
    Fail("Unknown exception");
    failed = true;
  }
  if (failed || AbandonRequested()) DiscardIncompleteOutputs();
  ReleaseOptionState();
  // Before the end is reported: the next job may start from that report.
  if (failed && systemError_ != 0 && outputRoom_) fullFileSystems_->Note(*outputRoom_, AVERROR(systemError_));
  FinishJob(failed);
}

void TFFmpeg::RefuseFullFileSystem() {
  if (fullFileSystems_ == nullptr) return;
  outputRoom_ = MeasureOutputRoom(OutputFileName);
  if (!outputRoom_) return;
  if (const int code = fullFileSystems_->Refusal(*outputRoom_); code != 0)
    throw OutputWriteError(OutputFileName, code);
}

void TFFmpeg::FinishJob(bool failed) {
  if (!state.End(failed)) return;
  outcome_ = SettleOutcome();
  if (TerminateCallback) TerminateCallback(*this);
}

JobOutcome TFFmpeg::SettleOutcome() const {
  JobOutcome outcome;
  outcome.started = begun_;
  outcome.frames = lastFrames_;
  switch (state.Phase()) {
    case JobPhase::kFinished:
      outcome.kind = JobOutcome::Kind::kDone;
      break;
    case JobPhase::kStopped:
      outcome.kind = JobOutcome::Kind::kStopped;
      break;
    default:
      outcome.kind = crashSignal_ >= 0 ? JobOutcome::Kind::kCrashed : JobOutcome::Kind::kFailed;
      outcome.failure = crashSignal_ >= 0 ? Failure::kNone : failure_;
      outcome.signal = crashSignal_ > 0 ? crashSignal_ : 0;
      outcome.message = ErrorMessage;
      outcome.systemError = systemError_;
      return outcome;
  }
  // Only a file this job wrote: one of the same name from before is not its output.
  if (outputCreated_ || WorkerLeftOutput) {
    std::error_code error;
    const auto size = std::filesystem::file_size(OutputFileName, error);
    if (!error && std::filesystem::is_regular_file(OutputFileName, error)) {
      outcome.outputFile = OutputFileName;
      outcome.outputSizeBytes = static_cast<int64_t>(size);
    }
  }
  return outcome;
}

void TFFmpeg::Stop(bool abandon) {
  if ((abandon ? RequestAbandon() : RequestStop()) != JobPhase::kIdle) return;
  try {
    terminateThread_ = std::make_unique<TDoTerminateThread>(*this);
  } catch (const std::system_error&) {
    FinishJob(false);
  }
}

void TFFmpeg::Fail(const std::string& message) {
  Log(-1, message);
  ErrorMessage = message;
}

void TFFmpeg::DiscardIncompleteOutputs() {
  for (OutputFile& file : outputFiles) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file.fileName, error)) continue;
    // Marked even while it looks empty: what the output still buffers reaches it as it closes.
    file.incomplete = true;
    // An empty file goes without a word, as after any run.
    if (std::filesystem::file_size(file.fileName, error) == 0 || error) continue;
    Log(0, "Removing the incomplete output file '" + file.fileName + "'");
  }
}

void TFFmpegList::Add(std::unique_ptr<TFFmpeg> job) {
  job->Index = Count();
  jobs_.push_back(std::move(job));
}

std::unique_ptr<TFFmpeg> TFFmpegList::Remove(int32_t index) {
  std::unique_ptr<TFFmpeg> job = std::move(jobs_[static_cast<size_t>(index)]);
  jobs_.erase(jobs_.begin() + index);
  for (int32_t later = index; later < Count(); ++later) jobs_[static_cast<size_t>(later)]->Index = later;
  return job;
}

std::vector<std::unique_ptr<TFFmpeg>> TFFmpegList::TakeAll() {
  return std::exchange(jobs_, {});
}

}  // namespace quorbel
