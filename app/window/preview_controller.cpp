#include "preview_controller.h"

namespace quorbel::window {

PreviewController::PreviewController(const app::BatchController& batch, PreviewControl& player)
    : batch_(batch), player_(player) {}

void PreviewController::ListView1SelectItem(int row) {
  if (row < 0 || row >= batch_.RowCount()) return;
  selectedFile_ = batch_.Rows()[static_cast<std::size_t>(row)].Caption;
  if (row != playingRow_) {
    player_.Stop();
    previewPaused_ = false;
  }
}

void PreviewController::ButtonPlayClick() {
  const int row = batch_.SelectedRow();
  if (batch_.Converting() || row < 0) return;
  // A paused file stays loaded, so Play resumes it; but only the file of this row: a Pause
  // pressed with nothing playing must not resume another row's file.
  const bool resume = previewPaused_ && row == playingRow_;
  playingRow_ = row;
  if (!resume) player_.SetFileName(selectedFile_);
  previewPaused_ = false;
  player_.Play();
}

void PreviewController::ButtonPauseClick() {
  if (batch_.Converting()) return;
  previewPaused_ = true;
  player_.Pause();
}

void PreviewController::ButtonStopClick() {
  if (batch_.Converting()) return;
  player_.Stop();
  previewPaused_ = false;
}

void PreviewController::StopPreview() {
  player_.Stop();
  previewPaused_ = false;
}

}  // namespace quorbel::window
