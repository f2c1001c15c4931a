// The source list handlers of the batch controller: adding files with the probe, removing,
// clearing and checking rows.
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "core/batch/batch_controller.h"
#include "core/batch/media_info_text.h"
#include "quorbel/probe.h"

namespace quorbel::app {

void BatchController::SelectRow(int row) {
  selectedRow_ = row >= 0 && row < RowCount() ? row : -1;
}

void BatchController::SetRowChecked(int row, bool checked) {
  if (row < 0 || row >= RowCount() || rows_[row].Checked == checked) return;
  rows_[row].Checked = checked;
  view_.RowChanged(row);
  if (!converting_ || stopRequested_) return;
  const SourceRow& source = rows_[row];
  if (!checked && source.State == RowState::kPending) transcoder_->StopJob(source.Job);
  if (checked && source.State == RowState::kIdle) SubmitRow(row);
}

void BatchController::SetCell(int row, SourceCell cell, std::string text) {
  if (row < 0 || row >= RowCount()) return;
  rows_[row].Cells[cell] = std::move(text);
  view_.RowChanged(row);
}

void BatchController::SetOutputCells(const std::string& tag) {
  for (int row = 0; row < RowCount(); ++row) SetCell(row, kCellOutput, tag);
}

void BatchController::ButtonAddFileClick() {
  RunAddFiles([this] { return view_.ChooseSourceFiles(); });
}

void BatchController::AddFiles(const std::vector<std::string>& files) {
  // Not even between two rows: files come this way while the batch controls are disabled.
  if (Busy()) return;
  RunAddFiles([&files] { return files; });
}

void BatchController::RunAddFiles(const std::function<std::vector<std::string>()>& chooseFiles) {
  // A second Add File while files are being added starts nothing new.
  if (converting_ || addingFiles_) return;
  view_.StopPreview();
  ClearEngineJobs();
  for (int row = 0; row < RowCount(); ++row) SetRowState(row, RowState::kIdle);
  addingFiles_ = true;
  addingStopped_ = false;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{addingFiles_};
  AddFilesStep(chooseFiles());
}

void BatchController::AddFilesStep(const std::vector<std::string>& files) {
  try {
    for (const std::string& file : files) {
      if (!AddSourceFile(file)) return;
      view_.ScrollToRow(RowCount() - 1);
      // Other handlers may run here; AddingFiles keeps Convert, Clear and Remove out.
      view_.ProcessPendingMessages();
    }
  } catch (const std::exception&) {
    // A file whose information cannot be read ends the adding; the files after it are not added.
  }
}

namespace {

// A row for `path` as the probe reads it, without the output tag. Runs off the user-interface
// thread, with a probe of its own: the engine's belongs to the user-interface thread.
struct SourceFileRead {
  SourceRow row;
  bool opened = false;
  std::exception_ptr error;
  // Made on the user-interface thread, which may interrupt its read (Stop, closing).
  std::shared_ptr<TAVProbe> reader = std::make_shared<TAVProbe>();

  void Run(const std::string& path) {
    try {
      row.Caption = path;
      TAVProbe& probe = *reader;
      opened = probe.LoadFile(path);
      if (!opened) {
        row.Cells[kCellProgress] = "Error";
        row.FailReason = probe.LastError();
        return;
      }
      if (probe.VideoStreamCount() > 0) {
        TAVVideoInfo video;
        probe.GetVideoInfo(video);
        row.Cells[kCellVideoSize] = VideoSizeCellText(video.Width, video.Height);
        row.Cells[kCellFrameRate] = FrameRateCellText(video.FrameRateNum, video.FrameRateDen);
      } else {
        // A file without pictures shows a blank, not an empty cell.
        const std::string blank(1, ' ');
        row.Cells[kCellVideoSize] = blank;
        row.Cells[kCellFrameRate] = blank;
      }
      TAVFileInfo file;
      probe.GetFileInfo(file);
      row.Cells[kCellDuration] = DurationCellText(file.Duration);
    } catch (...) {
      error = std::current_exception();
    }
  }
};

}  // namespace

bool BatchController::AddSourceFile(const std::string& path) {
  auto read = std::make_shared<SourceFileRead>();
  reading_ = read->reader;
  const bool finished = view_.RunOffUiThread([read, path] { read->Run(path); });
  reading_.reset();
  // Stopped by the user (or the program ends): this file and those after it are not added.
  if (!finished || addingStopped_) return false;
  if (read->error) std::rethrow_exception(read->error);
  // The tag of the moment the row appears: the format may change while a file is read.
  if (read->opened) read->row.Cells[kCellOutput] = main_.OutputTag();
  rows_.push_back(std::move(read->row));
  view_.RowsChanged();
  return true;
}

void BatchController::StopAddingFiles() {
  if (!addingFiles_) return;
  addingStopped_ = true;
  if (reading_) reading_->Interrupt();
}

void BatchController::ButtonRemoveClick() {
  if (addingFiles_) return;
  RemoveSelectedItems1Click();
}

void BatchController::RemoveSelectedItems1Click() {
  if (selectedRow_ < 0 || selectedRow_ >= RowCount()) return;
  rows_.erase(rows_.begin() + selectedRow_);
  selectedRow_ = -1;
  view_.RowsChanged();
}

void BatchController::RemoveAllItems1Click() {
  rows_.clear();
  selectedRow_ = -1;
  view_.RowsChanged();
}

void BatchController::ButtonClearClick() {
  if (converting_ || addingFiles_) return;
  view_.StopPreview();
  ClearEngineJobs();
  RemoveAllItems1Click();
}

void BatchController::CheckAllItems1Click() {
  for (int row = 0; row < RowCount(); ++row) SetRowChecked(row, true);
}

void BatchController::UncheckAllItems1Click() {
  for (int row = 0; row < RowCount(); ++row) SetRowChecked(row, false);
}

}  // namespace quorbel::app
