// The batch of the batch controller: Convert hands the checked rows to the engine's queue, the
// rows follow their jobs' reports and their outputs get their names, Stop, and the controls a
// batch disables.
#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>
#include <thread>

#include "base/text.h"
#include "core/additional_options.h"
#include "core/batch/batch_controller.h"
#include "core/row_job.h"
#include "quorbel/job_definition.h"

namespace quorbel::app {

namespace {

// Shown by ReportBatchEnd when no row in the list has failed.
constexpr const char* kAllCompleted = "All Conversions Completed";

// The error_code overload reports an unreadable path as not a directory instead of throwing.
bool DirectoryExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  // When either path does not exist, the files count as different, for example a temporary name
  // that has not yet been created.
  return std::filesystem::equivalent(a, b, error) && !error;
}

// For example, a running row at 42 shows "42%"; idle and pending rows show an empty cell.
std::string ProgressCellText(const SourceRow& row) {
  switch (row.State) {
    case RowState::kRunning:
      return std::to_string(row.Percent) + "%";
    case RowState::kDone:
      return "Done";
    case RowState::kFailed:
      return "Fail";
    case RowState::kStopped:
      return "Abort";
    case RowState::kIdle:
    case RowState::kPending:
      break;
  }
  return "";
}

}  // namespace

void BatchController::ButtonConvertClick() {
  ConvertCheckedRows();
}

bool BatchController::ConvertCheckedRows() {
  // Refused without a message while files are being added or a batch runs.
  if (addingFiles_ || converting_) return false;
  view_.StopPreview();
  // Every row is reset before the checks, so even a refused start clears the previous batch's
  // states and frame counts.
  for (int row = 0; row < RowCount(); ++row) {
    rows_[row].Job = -1;
    SetRowState(row, RowState::kIdle);
    SetCell(row, kCellFrames, "");
  }
  if (rows_.empty()) {
    view_.ShowInformation("Please Add Files To Convert!");
    return false;
  }
  // The picker opens, but the batch does not start; the user has to press Convert again.
  if (main_.EditOutputFolder.empty()) {
    view_.ShowInformation("Please select an output folder!");
    ButtonBrowseForFolderClick();
    return false;
  }
  // The folder's existence is checked with surrounding spaces trimmed.
  if (!DirectoryExists(Trim(main_.EditOutputFolder))) {
    view_.ShowInformation("The output folder \"" + main_.EditOutputFolder +
                          "\"\n\rdoes not exist or has been deleted!\n\rPlease choose a new output folder.");
    ButtonBrowseForFolderClick();
    return false;
  }
  converting_ = true;
  currentRow_ = -1;
  SetControlsEnabled(false);
  // Clearing before any submission means every report of an earlier batch is dropped from now on.
  ClearEngineJobs();
  // Only this batch's outputs are passed to RowOutputName.
  claimedOutputs_.clear();
  jobSizes_.clear();
  const int atOnce = dialog_.ConvertAtOnce();
  // Several jobs at once share the cores between them; one alone takes them all.
  const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  // For example, 8 cores with 3 at once gives 2 codec threads per job; with 1 at once the value
  // passed is 0.
  transcoder_->SetCodecThreads(atOnce > 1 ? std::max(1, cores / atOnce) : 0);
  transcoder_->SetJobStartDelay(kPauseBetweenRowsMs);
  for (int row = 0; row < RowCount(); ++row) {
    if (rows_[row].Checked) SubmitRow(row);
  }
  // The method calls BatchEnded itself with the current run, so converting_ resets and the
  // controls come back; the failed rows are counted in the end message.
  if (transcoder_->JobCount() == 0) {
    // Every row was refused: no end of the batch will come from the engine.
    BatchEnded(engineRun_);
    return true;
  }
  transcoder_->StartJobs(atOnce);
  return true;
}

void BatchController::SubmitRow(int row) {
  SourceRow& source = rows_[row];
  // A resubmitted row starts with no earlier failure or log.
  source.FailReason.clear();
  source.Failure = JobOutcome::Failure::kNone;
  source.Log.clear();
  try {
    JobDefinition definition;
    definition.inputFile = Trim(source.Caption);
    definition.input = RowInputOptions(definition.inputFile);
    definition.outputFile = RowOutputName(main_.EditOutputFolder, definition.inputFile, main_.OutputTag(),
                                          dialog_.CheckBoxOverWrite, claimedOutputs_);
    // The row keeps the final name for publishing and for messages, even though the engine writes
    // the temporary name.
    source.OutputFile = definition.outputFile;
    FillJobOutputOptions(main_, source.Cells[kCellVideoSize], definition.output);
    std::unique_ptr<PartialOutput> partial;
    if (!outputsLeftToCaller_) {
      partial = ClaimTemporaryName(row, source.OutputFile);
      // ClaimTemporaryName has already failed the row.
      if (!partial) return;
      definition.outputFile = partial->TemporaryName();
    }
    const int32_t job = transcoder_->AddJob(definition);
    if (job < 0) {
      // The engine's error names the temporary file, so it is rewritten to name the output the
      // user knows.
      source.FailReason =
          partial ? partial->WithFinalName(transcoder_->LastError()) : transcoder_->LastError();
      source.Failure = transcoder_->LastErrorIsRejectedOption() ? JobOutcome::Failure::kOption
                                                                : JobOutcome::Failure::kInput;
      SetRowState(row, RowState::kFailed);
      return;
    }
    // A name is claimed only once the job is accepted, so a refused row's name stays free for
    // later rows.
    claimedOutputs_.insert(source.OutputFile);
    // The overwrite choice is fixed at submission, so changing the check box during the batch does
    // not affect this job.
    if (partial) rowOutputs_[job] = {std::move(partial), dialog_.CheckBoxOverWrite};
    source.Job = job;
    // Grows with zeros to cover this job's index, which JobProgress writes to.
    jobSizes_.resize(static_cast<size_t>(job) + 1, 0);
    SetRowState(row, RowState::kPending);
  } catch (const std::exception& error) {
    source.FailReason = error.what();
    source.Failure = JobOutcome::Failure::kOption;
    view_.ShowInformation("Fail to add file to list!");
    SetRowState(row, RowState::kFailed);
  }
}

std::unique_ptr<PartialOutput> BatchController::ClaimTemporaryName(int row, const std::string& outputName) {
  auto partial = std::make_unique<PartialOutput>(outputName);
  // Claiming empties the file, which must not be one the list converts.
  const bool isSource = std::any_of(rows_.begin(), rows_.end(), [&](const SourceRow& other) {
    return SameFile(Trim(other.Caption), partial->TemporaryName());
  });
  std::string problem;
  if (isSource) {
    problem = "the temporary output file '" + partial->TemporaryName() + "' is a file of the list";
  } else if (partial->TakeOver() != PartialOutput::Claim::kClaimed) {
    problem = partial->Problem();
  }
  if (problem.empty()) return partial;
  rows_[row].FailReason = problem;
  rows_[row].Failure = JobOutcome::Failure::kOutput;
  SetRowState(row, RowState::kFailed);
  return nullptr;
}

bool BatchController::PublishOutput(int row, int32_t job) {
  const auto found = rowOutputs_.find(job);
  // No entry exists when outputs are left to the caller: the job wrote straight to its name, so
  // there is nothing to publish.
  if (found == rowOutputs_.end()) return true;
  PartialOutput& partial = *found->second.partial;
  switch (partial.Publish(found->second.overwrite, false)) {
    case PartialOutput::Outcome::kPublished:
      // Without overwrite the published name can be a numbered one, so the row takes the name that
      // was actually used.
      rows_[row].OutputFile = partial.PublishedName();
      return true;
    case PartialOutput::Outcome::kKeptExisting:
    // Both outcomes still count as success, so the row becomes Done.
    case PartialOutput::Outcome::kNothingWritten:
      return true;
    case PartialOutput::Outcome::kFailed:
      break;
  }
  rows_[row].FailReason = partial.Problem();
  rows_[row].Failure = JobOutcome::Failure::kOutput;
  SetRowState(row, RowState::kFailed);
  return false;
}

void BatchController::SetRowState(int row, RowState state) {
  if (row < 0 || row >= RowCount()) return;
  rows_[row].State = state;
  // Any state other than Running drops the percent, so a Done or Failed row keeps no leftover
  // value.
  if (state != RowState::kRunning) rows_[row].Percent = 0;
  // Back out of any batch: what an earlier one (or the reading of the file) said goes.
  if (state == RowState::kIdle) {
    rows_[row].FailReason.clear();
    rows_[row].Log.clear();
  }
  SetCell(row, kCellProgress, ProgressCellText(rows_[row]));
}

int BatchController::RowOfJob(int32_t job) const {
  if (job < 0) return -1;
  for (int row = 0; row < RowCount(); ++row) {
    if (rows_[row].Job == job) return row;
  }
  return -1;
}

void BatchController::JobProgress(uint64_t run, int32_t job, int32_t frameNumber, int32_t currentDurationMs,
                                  int64_t currentSizeBytes, int32_t totalOutputDurationMs) {
  // A stale run, or a job no longer held by any row, gives -1 and the report is ignored.
  const int row = run == engineRun_ ? RowOfJob(job) : -1;
  if (row < 0 || RowEnded(rows_[row])) return;
  currentRow_ = row;
  view_.ScrollToRow(row);
  SourceRow& source = rows_[row];
  // Without a known total there is no percentage: the cell and the bar keep what they show.
  const bool known = totalOutputDurationMs > 0;
  if (known) {
    // For example, 30000 ms of 120000 gives 25; the 64-bit product keeps long outputs from
    // overflowing, and the clamp holds the result to 0..100.
    source.Percent = static_cast<int>(
        std::clamp<int64_t>(int64_t{currentDurationMs} * 100 / totalOutputDurationMs, 0, 100));
  }
  // With no known total the row becomes Running once and its cell keeps its text.
  if (source.State != RowState::kRunning || known) {
    source.State = RowState::kRunning;
    SetCell(row, kCellProgress, known ? ProgressCellText(source) : source.Cells[kCellProgress]);
  }
  jobSizes_[static_cast<size_t>(job)] = currentSizeBytes;
  int64_t shownBytes = currentSizeBytes;
  int shownPercent = source.Percent;
  // With several jobs running, the status shows the bytes of all jobs; for example, 10 MB and 5 MB
  // show the sum.
  if (dialog_.ConvertAtOnce() > 1) {
    shownBytes = 0;
    for (const int64_t bytes : jobSizes_) shownBytes += bytes;
    shownPercent = BatchPercent(rows_);
  }
  // One job at a time with no known total leaves the bar where it is.
  if (known || dialog_.ConvertAtOnce() > 1) SetProgressBar(shownPercent);
  statusFileSize_ = "File Size : " + std::to_string(shownBytes);
  view_.StatusChanged();
  // A frame number of -1 shows a single space.
  SetCell(row, kCellFrames, frameNumber == -1 ? " " : std::to_string(frameNumber));
}

void BatchController::JobLog(uint64_t run, int32_t job, const std::string& text) {
  const int row = run == engineRun_ ? RowOfJob(job) : -1;
  if (row < 0) return;
  std::vector<std::string>& log = rows_[row].Log;
  // Once the log is full, the oldest line is dropped to make room.
  if (log.size() == kMaxLogLines) log.erase(log.begin());
  log.push_back(text);
}

void BatchController::JobEnded(uint64_t run, int32_t job, const JobOutcome& outcome) {
  const int row = run == engineRun_ ? RowOfJob(job) : -1;
  if (row < 0) return;
  SourceRow& source = rows_[row];
  switch (outcome.kind) {
    case JobOutcome::Kind::kDone:
      // When publishing fails, PublishOutput has already failed the row, so it does not become
      // Done.
      if (PublishOutput(row, job)) SetRowState(row, RowState::kDone);
      break;
    case JobOutcome::Kind::kStopped:
      // A job stopped before it began leaves its row as if the batch had never reached it.
      SetRowState(row, outcome.started ? RowState::kStopped : RowState::kIdle);
      // The cleared job number means later reports for this job find no row.
      if (!outcome.started) source.Job = -1;
      break;
    case JobOutcome::Kind::kFailed:
    case JobOutcome::Kind::kCrashed: {
      // The temporary name is the job's business: the reason names the output the user knows.
      const auto output = rowOutputs_.find(job);
      source.FailReason = output != rowOutputs_.end() ? output->second.partial->WithFinalName(outcome.message)
                                                      : outcome.message;
      source.Failure = outcome.failure;
      SetRowState(row, RowState::kFailed);
      break;
    }
  }
  // Whatever a row that is not done wrote goes with its temporary file.
  rowOutputs_.erase(job);
  // With one job at a time the bar returns to 0 after each job.
  SetProgressBar(dialog_.ConvertAtOnce() > 1 ? BatchPercent(rows_) : 0);
}

void BatchController::BatchEnded(uint64_t run) {
  // Ignores the end of a cleared run and any second end of the same batch.
  if (run != engineRun_ || !converting_) return;
  converting_ = false;
  // Reports of this run that are still queued are dropped from now on.
  ClearEngineJobs();
  for (int row = 0; row < RowCount(); ++row) {
    rows_[row].Job = -1;
    // Checked just as the last job ended: it never joined the batch.
    if (rows_[row].State == RowState::kPending) SetRowState(row, RowState::kIdle);
  }
  // Before the message, which waits for the user.
  view_.BatchFinished(stopRequested_);
  // A batch the user stopped ends without the message.
  if (!stopRequested_) ReportBatchEnd();
  // Reset so that the next batch shows its end message again.
  stopRequested_ = false;
  SetProgressBar(0);
  SetControlsEnabled(true);
}

void BatchController::ReportBatchEnd() {
  int done = 0;
  int failed = 0;
  for (const SourceRow& row : rows_) {
    // All rows in the list are counted; idle and stopped rows count as neither. For example, 2
    // done and 1 failed gives "2 of 3 conversions completed. 1 failed.".
    done += row.State == RowState::kDone ? 1 : 0;
    failed += row.State == RowState::kFailed ? 1 : 0;
  }
  if (failed == 0) {
    view_.ShowInformation(kAllCompleted);
    return;
  }
  view_.ShowWarning(StrPrintf("%d of %d conversions completed. %d failed.", done, done + failed, failed));
}

void BatchController::ButtonStopConvertClick() {
  StopAddingFiles();
  if (!converting_) return;
  // The jobs are paused while the question is shown; answering No resumes them.
  transcoder_->PauseJobs();
  if (!view_.AskYesNo("Stop all conversions?")) {
    transcoder_->ResumeJobs();
    return;
  }
  // The window throws the stopped rows' outputs away: their jobs need not finish them.
  StopBatch(StopKind::kAbandon);
}

void BatchController::StopBatch(StopKind kind) {
  if (!converting_) return;
  // BatchEnded reads this flag to skip the end message.
  stopRequested_ = true;
  if (kind == StopKind::kFinish) {
    transcoder_->StopJobs();
  } else {
    transcoder_->AbandonJobs();
  }
  // Only the bar resets now; the rows change as their jobs report their ends.
  SetProgressBar(0);
}

void BatchController::ButtonBrowseForFolderClick() {
  // The output folder cannot change during a batch.
  if (converting_) return;
  if (const auto folder = view_.BrowseForFolder("Please select an output folder")) {
    main_.EditOutputFolder = *folder;
    view_.OutputFolderChanged();
  }
}

void BatchController::SetControlsEnabled(bool enabled) {
  SettingControls& lists = main_.Controls;
  for (SettingList* list : {&main_.ComboOutputFormat, &lists.ComboVideoSize, &lists.ComboVideoBitrate,
                            &lists.ComboVideoFramerate, &lists.ComboAudioBitrate, &lists.ComboAudioChannels,
                            &lists.ComboVideoCodec, &lists.ComboSamplingRate, &lists.ComboAudioCodec}) {
    list->SetEnabled(enabled);
  }
  batchControlsEnabled_ = enabled;
  view_.ControlsEnabledChanged(enabled);
}

void BatchController::SetProgressBar(int position) {
  // Values outside 0..100 are clamped before the view is told.
  progressBar_ = std::clamp(position, 0, 100);
  view_.StatusChanged();
}

}  // namespace quorbel::app
