// The window's preview handlers and the preview state they keep: the file of the row selected
// last, the row last handed to the player, and whether the user paused. The player is reached
// only through its four members, and its results are not looked at: a file that cannot be
// played simply does not play. Nothing plays while a batch converts.
#pragma once

#include <string>

#include "core/batch/batch_controller.h"

namespace quorbel::window {

// The embeddable player's members the window uses.
class PreviewControl {
 public:
  virtual ~PreviewControl() = default;
  virtual void SetFileName(const std::string& file) = 0;  // FileName
  virtual void Play() = 0;                                // starts, or resumes what Pause held
  virtual void Pause() = 0;
  virtual void Stop() = 0;
};

class PreviewController {
 public:
  // Both must outlive the controller.
  PreviewController(const app::BatchController& batch, PreviewControl& player);

  // A row became selected (deselection does not come here).
  void ListView1SelectItem(int row);
  // Play, also the pop-up entry "Play Selected File".
  void ButtonPlayClick();
  void ButtonPauseClick();
  void ButtonStopClick();
  // Convert, Add File and Clear stop the preview this way.
  void StopPreview();

  const std::string& SelectedFile() const { return selectedFile_; }
  int PlayingRow() const { return playingRow_; }
  bool PreviewPaused() const { return previewPaused_; }

 private:
  const app::BatchController& batch_;
  PreviewControl& player_;
  std::string selectedFile_;
  int playingRow_ = 0;
  bool previewPaused_ = false;
};

}  // namespace quorbel::window
