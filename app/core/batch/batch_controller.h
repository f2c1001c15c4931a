// The converter window's source list and batch conversion without widgets. The controller owns
// the engine component, keeps the source rows, adds files with the engine's probe, and converts
// the checked rows: Convert builds one job per checked row from the window's settings and hands
// them all to the engine's queue, which runs them in order, "Convert at once" at a time, with a
// pause of kPauseBetweenRowsMs before each one that takes the place of one that ended. Each row
// follows its job: Pending, Running with its percent, then Done, Failed (with the reason) or
// Stopped, as the job's outcome says; the batch ends with the engine's end of the batch.
//
// Outputs. A row's job writes under a temporary name beside its output name (partial_output.h),
// which becomes the output's name only when the row is done: with "Overwrite existing file" it
// then replaces a file of that name, without it the output takes the next free numbered name. A
// row that fails or is stopped leaves nothing, and a file it would have replaced stays as it was.
// Stop answered Yes ends the jobs at once (AbandonJobs): what they wrote is thrown away.
//
// Threads. Every method runs on the user-interface thread, the view's. The engine reports
// progress and the end of a job on its worker threads; the controller posts those reports to the
// user-interface thread (BatchView::PostToUiThread) and handles them there, so all its state
// belongs to that one thread. A report of a run the controller has since cleared is dropped.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/batch/batch_view.h"
#include "core/batch/partial_output.h"
#include "core/batch/source_row.h"
#include "core/main_settings.h"
#include "quorbel/job_outcome.h"
#include "quorbel/library_binding.h"
#include "quorbel/transcoder.h"

class QSettings;

namespace quorbel::app {

class AdditionalOptions;
class SourceFileReads;

class BatchController : public OutputCellsView {
 public:
  // The pause before a row's job that starts in the place of one that ended.
  static constexpr int kPauseBetweenRowsMs = 100;
  // Files the add-files step reads at the same time.
  static constexpr size_t kFilesReadAtOnce = 4;

  // `main`, `dialog` and `view` must outlive the controller. `transcoder` is the engine the
  // window owns; the controller installs its event handlers and becomes the view of main's
  // "Output" cells.
  BatchController(MainSettings& main, AdditionalOptions& dialog, BatchView& view,
                  std::unique_ptr<TCustomTranscoder> transcoder = std::make_unique<TTranscoder>());
  // Ends the engine first (it stops every job and waits for its thread); reports still posted
  // are dropped when they run.
  ~BatchController() override;
  BatchController(const BatchController&) = delete;
  BatchController& operator=(const BatchController&) = delete;

  // Start-up: binds the engine's libraries. On failure shows "Some files are missing. Please
  // re-install this software" and returns false: the program must end.
  bool LoadEngineLibraries(const std::string& programFolder);
  bool LoadEngineLibraries(const std::string& programFolder, const binding::VersionSource& versions);

  // For a caller that names the outputs' files and decides what becomes of them itself (the
  // command line's catalogue mode): from now on rows write straight to their output names.
  void LeaveOutputsToCaller() { outputsLeftToCaller_ = true; }

  // The source list.
  const std::vector<SourceRow>& Rows() const { return rows_; }
  int RowCount() const { return static_cast<int>(rows_.size()); }
  // One row at most is selected; -1: none.
  int SelectedRow() const { return selectedRow_; }
  void SelectRow(int row);
  // The row's check box. During a batch, unchecking a row whose job has not begun takes it out
  // of the batch, and checking a row that is not in it adds it to the end.
  void SetRowChecked(int row, bool checked);

  // Source list handlers.
  void ButtonAddFileClick();
  // The add-files step of Add File for files that come without the open dialog (the command
  // line, files dropped onto the list): the same rows; nothing while a batch still has work.
  void AddFiles(const std::vector<std::string>& files);
  void ButtonRemoveClick();
  void RemoveSelectedItems1Click();
  void RemoveAllItems1Click();
  void ButtonClearClick();
  void CheckAllItems1Click();
  void UncheckAllItems1Click();

  // The batch itself, which the buttons below run after their questions and a front end without
  // buttons runs directly. ConvertCheckedRows converts the checked rows; false, with the reason
  // shown, when the batch cannot begin (no rows, no output folder). StopBatch ends it: kFinish
  // lets each running job end its output at a safe point with its trailer (StopJobs), kAbandon
  // ends the jobs at once and throws their outputs away (AbandonJobs).
  enum class StopKind { kFinish, kAbandon };
  bool ConvertCheckedRows();
  void StopBatch(StopKind kind);

  // Batch handlers. A batch ends with "All Conversions Completed" when every row it converted is
  // done, otherwise with "2 of 3 conversions completed. 1 failed." as a warning; one the user
  // stopped ends without a message. Stop also ends an add-files step (a file that never answers included).
  void ButtonConvertClick();
  void ButtonStopConvertClick();
  void ButtonBrowseForFolderClick();

  // Closing: refused while a job is set up or runs. Otherwise the engine's reports are no longer
  // handled, the jobs are stopped and true is returned.
  bool FormCloseQuery();
  // After the window closed: saves the preferences, ignoring any error.
  void FormClose(QSettings& store);

  // From Convert until the engine reports the end of the batch.
  bool Converting() const { return converting_; }
  bool AddingFiles() const { return addingFiles_; }
  // The row whose job reported progress last; -1 before the first report.
  int CurrentRow() const { return currentRow_; }
  // One at a time: the current row's percent; several: the whole batch's.
  int ProgressBarPosition() const { return progressBar_; }
  // Status bar panel 1: "File Size : " and the output's size.
  const std::string& StatusFileSize() const { return statusFileSize_; }
  // Add File, Remove, Clear, Convert, the volume bar, the list's pop-up menu and the main menu;
  // the setting lists carry their own Enabled.
  bool BatchControlsEnabled() const { return batchControlsEnabled_; }
  // A batch still has work (Converting).
  bool Busy() const { return converting_; }

  TCustomTranscoder& Transcoder() { return *transcoder_; }

  // Sets the "Output" cell of every row (main's format change).
  void SetOutputCells(const std::string& tag) override;

 private:
  // Shows the start-up failure when the libraries did not load.
  bool EngineLoaded(bool loaded);
  // Add File's steps around adding the files `chooseFiles` returns: nothing while a batch runs
  // or files are being added; AddingFiles holds until the last file is handled.
  void RunAddFiles(const std::function<std::vector<std::string>()>& chooseFiles);
  // One row per file, in the given order, each filled in as the probe reads its file off the
  // user-interface thread (SourceFileReads); the rows of files not read when the step ends
  // (stopped, or an unexpected error) go again.
  void AddFilesStep(const std::vector<std::string>& files);
  // Ends the add-files step: a read that waits on its file gives up, no later file is read.
  void StopAddingFiles();
  void SetCell(int row, SourceCell cell, std::string text);

  // Gives the row's job to the engine (it joins the queue of a running batch); a job that is
  // refused fails the row at once.
  void SubmitRow(int row);
  // Claims the temporary name of the row's output, or fails the row and returns null.
  std::unique_ptr<PartialOutput> ClaimTemporaryName(int row, const std::string& outputName);
  // A done row's output gets its name; false when it cannot (the row has failed then).
  bool PublishOutput(int row, int32_t job);
  void SetRowState(int row, RowState state);
  // The row of the batch's job `job`; -1 when it is gone.
  int RowOfJob(int32_t job) const;
  void JobProgress(uint64_t run, int32_t job, int32_t frameNumber, int32_t currentDurationMs,
                   int64_t currentSizeBytes, int32_t totalOutputDurationMs);
  void JobEnded(uint64_t run, int32_t job, const JobOutcome& outcome);
  void JobLog(uint64_t run, int32_t job, const std::string& text);
  void BatchEnded(uint64_t run);
  // "All Conversions Completed" when no row of the batch failed; otherwise how many did, as a
  // warning.
  void ReportBatchEnd();
  void SetControlsEnabled(bool enabled);
  void SetProgressBar(int position);
  // Frees every job of the engine; reports of those jobs still posted are dropped from now on.
  void ClearEngineJobs();
  // Runs `task` on the user-interface thread unless the controller is gone by then.
  void Post(std::function<void()> task);

  MainSettings& main_;
  AdditionalOptions& dialog_;
  BatchView& view_;
  std::unique_ptr<TCustomTranscoder> transcoder_;

  std::vector<SourceRow> rows_;
  int selectedRow_ = -1;

  int currentRow_ = -1;
  bool addingFiles_ = false;
  std::shared_ptr<SourceFileReads> reads_;  // the reads of the add-files step, if any
  bool converting_ = false;
  bool stopRequested_ = false;  // the user stopped the batch
  bool batchControlsEnabled_ = true;
  int progressBar_ = 0;
  std::string statusFileSize_;
  std::vector<int64_t> jobSizes_;         // bytes each job of the batch has written, by job
  std::set<std::string> claimedOutputs_;  // the outputs of the batch's rows
  struct RowOutput {
    std::unique_ptr<PartialOutput> partial;
    bool overwrite = false;  // "Overwrite existing file" when the row was submitted
  };
  // The temporary files of the batch's jobs that have not ended, by job; removed as they go.
  std::map<int32_t, RowOutput> rowOutputs_;
  bool outputsLeftToCaller_ = false;

  // Counts the engine's job lists: written on the user-interface thread, read by the engine's
  // handlers to tag their reports.
  std::atomic<uint64_t> engineRun_{0};
  // Set when the window closes: the handlers post nothing more.
  std::atomic<bool> detached_{false};
  // Read and cleared on the user-interface thread only; shared with the posted reports.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quorbel::app
