/*
 * Sets up the controller around the engine. The constructor routes each engine report from a job's
 * thread to the user-interface thread, tagged with the engine run current at report time, so that
 * a report of a cleared run can be recognised and dropped. Post guards each posted task with the
 * shared alive flag, which the destructor clears once the engine has ended, and ClearEngineJobs
 * advances the run number. Closing detaches the handlers and stops the jobs, and library loading
 * shows a message on failure.
 */
#include "core/batch/batch_controller.h"

#include <exception>
#include <utility>

#include "core/additional_options.h"
#include "core/preferences.h"

namespace quorbel::app {

BatchController::BatchController(MainSettings& main, AdditionalOptions& dialog, BatchView& view,
                                 std::unique_ptr<TCustomTranscoder> transcoder)
    : main_(main), dialog_(dialog), view_(view), transcoder_(std::move(transcoder)) {
  main_.SetOutputCellsView(this);
  // These run on a job's thread: they only take the run's number and post.
  transcoder_->OnProgress = [this](int32_t job, int32_t frameNumber, int32_t, int32_t currentDurationMs,
                                   float, float, int64_t currentSizeBytes, int32_t totalOutputDurationMs) {
    // Once FormCloseQuery sets detached_, nothing more is posted.
    if (detached_) return;
    // The run is read here on the worker thread, so JobProgress can compare it with engineRun_
    // when the task runs later.
    Post([this, run = engineRun_.load(), job, frameNumber, currentDurationMs, currentSizeBytes,
          totalOutputDurationMs] {
      JobProgress(run, job, frameNumber, currentDurationMs, currentSizeBytes, totalOutputDurationMs);
    });
  };
  transcoder_->OnLog = [this](int32_t job, TLogLevel, const std::string& text) {
    // Log lines with a negative job number belong to no row and are dropped.
    if (detached_ || job < 0) return;
    Post([this, run = engineRun_.load(), job, text] { JobLog(run, job, text); });
  };
  transcoder_->OnJobEnd = [this](int32_t job, const JobOutcome& outcome) {
    if (detached_) return;
    Post([this, run = engineRun_.load(), job, outcome] { JobEnded(run, job, outcome); });
  };
  transcoder_->OnTerminate = [this](int32_t job, bool, bool, const std::string&) {
    // Only a report with a negative job number marks the end of the whole batch; a single job's
    // end arrives through OnJobEnd.
    if (detached_ || job >= 0) return;
    Post([this, run = engineRun_.load()] { BatchEnded(run); });
  };
}

BatchController::~BatchController() {
  // The engine goes first, so no handler that captures this can fire after the flag below is
  // cleared.
  transcoder_.reset();
  *alive_ = false;
  // Stops main from sending "Output" cell changes to a controller that is gone.
  main_.SetOutputCellsView(nullptr);
}

bool BatchController::LoadEngineLibraries(const std::string& programFolder) {
  return EngineLoaded(transcoder_->LoadLibraries(programFolder, true));
}

bool BatchController::LoadEngineLibraries(const std::string& programFolder,
                                          const binding::VersionSource& versions) {
  return EngineLoaded(transcoder_->LoadLibraries(programFolder, true, versions));
}

bool BatchController::EngineLoaded(bool loaded) {
  if (!loaded) view_.ShowInformation("Some files are missing. Please re-install this software");
  return loaded;
}

bool BatchController::FormCloseQuery() {
  // The window stays open while a batch runs; only the Stop button can end a batch.
  if (converting_) return false;
  StopAddingFiles();
  detached_ = true;
  transcoder_->StopJobs();
  return true;
}

void BatchController::FormClose(QSettings& store) {
  try {
    SaveSettings(store, main_, dialog_);
  } catch (const std::exception&) {
    // The window closes anyway; unsaved preferences are not worth a message.
  }
}

void BatchController::Post(std::function<void()> task) {
  // The shared flag is captured by value, so it outlives the controller; a task that runs after
  // destruction sees false and does nothing.
  view_.PostToUiThread([alive = alive_, task = std::move(task)] {
    if (*alive) task();
  });
}

void BatchController::ClearEngineJobs() {
  // ClearJobs waits for every job's thread, so each report of these jobs is posted by now.
  transcoder_->ClearJobs();
  // Reports tagged with the previous run now fail the run == engineRun_ check in the handlers.
  ++engineRun_;
  // Entries for the cleared jobs are dropped together with the jobs.
  rowOutputs_.clear();
}

}  // namespace quorbel::app
