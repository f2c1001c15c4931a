#include "component/ffmpeg_job.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "component/job_threads.h"
#include "quorbel/exceptions.h"

namespace quorbel {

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
                               PauseGate* pauseGate) {
  if (!state.Start()) return false;
  try {
    if (outputFiles.empty()) throw FFMpegException("Must supply at least one output file");
    if (inputFiles.empty()) throw FFMpegException("Must supply at least one input file");
    runner_ = runner;
    Priority = threaded ? priority : tpNormal;
    UsePauseGate(threaded ? pauseGate : nullptr);
    if (threaded) thread_ = std::make_unique<TFFmpegThread>(*this, priority);
    return true;
  } catch (const std::exception& error) {
    // Also a thread that could not be created.
    Fail(error.what());
    FinishJob(true);
    return false;
  }
}

void TFFmpeg::RunJob() {
  bool failed = false;
  try {
    // A job started while the jobs are held waits here, before it reads anything.
    WaitWhilePaused();
    runner_.transcode(*this);
  } catch (const LoggedJobFailure& error) {
    ErrorMessage = error.what();
    failed = true;
  } catch (const std::exception& error) {
    Fail(error.what());
    failed = true;
  } catch (...) {
    Fail("Unknown exception");
    failed = true;
  }
  if (failed) DiscardIncompleteOutputs();
  ReleaseOptionState();
  FinishJob(failed);
}

void TFFmpeg::FinishJob(bool failed) {
  if (state.End(failed) && TerminateCallback) TerminateCallback(*this);
}

void TFFmpeg::Stop() {
  if (RequestStop() != JobPhase::kIdle) return;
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
    // An empty file goes anyway, without a word, as after any run.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file.fileName, error) ||
        std::filesystem::file_size(file.fileName, error) == 0 || error) {
      continue;
    }
    file.incomplete = true;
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
