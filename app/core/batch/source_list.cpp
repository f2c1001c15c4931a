// The source list handlers of the batch controller: adding files with the probe, removing,
// clearing and checking rows.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "core/batch/batch_controller.h"
#include "core/batch/source_file_reads.h"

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
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{addingFiles_};
  AddFilesStep(chooseFiles());
}

void BatchController::AddFilesStep(const std::vector<std::string>& files) {
  if (files.empty()) return;
  // Every file gets its row at once, in the given order; each row fills in when its file has
  // been read, whatever the files before it do.
  const size_t first = rows_.size();
  for (const std::string& file : files) {
    SourceRow row;
    row.Caption = file;
    rows_.push_back(std::move(row));
  }
  view_.RowsChanged();
  auto reads = std::make_shared<SourceFileReads>(files, kFilesReadAtOnce);
  reads_ = reads;
  std::vector<bool> filled(files.size(), false);
  const auto fill = [this, &reads, &filled, first](size_t index) {
    std::optional<SourceFileRead> read = reads->Take(index);
    if (!read) return;
    SourceRow& row = rows_[first + index];
    read->row.Checked = row.Checked;
    // The tag of the moment the row fills in: the format may change while files are read.
    if (read->opened) read->row.Cells[kCellOutput] = main_.OutputTag();
    row = std::move(read->row);
    filled[index] = true;
    view_.RowChanged(static_cast<int>(first + index));
    view_.ScrollToRow(static_cast<int>(first + index));
  };
  // The step waits in the view below, which runs posted tasks meanwhile; `alive` keeps a task
  // posted after the step from touching its state.
  auto stepAlive = std::make_shared<bool>(true);
  // Whether the reads finished or the program ends first, the rows are settled the same way.
  view_.RunOffUiThread([this, reads, stepAlive, fill] {
    reads->Run([this, stepAlive, fill](size_t index) {
      Post([stepAlive, fill, index] {
        if (*stepAlive) fill(index);
      });
    });
  });
  reads->Detach();
  reads->Stop();
  *stepAlive = false;
  reads_.reset();
  for (size_t index = 0; index < files.size(); ++index) {
    if (!filled[index]) fill(index);
  }
  // Files not read (stopped, or a read that went wrong) are not added.
  bool removed = false;
  for (size_t index = files.size(); index-- > 0;) {
    if (filled[index]) continue;
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(first + index));
    removed = true;
  }
  if (removed) view_.RowsChanged();
}

void BatchController::StopAddingFiles() {
  if (!addingFiles_) return;
  if (reads_) reads_->Stop();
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
