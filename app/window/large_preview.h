// LargePreview: the preview in a resizable window of its own. It holds the pane's picture and
// controls while it is open, so the same file goes on playing from where it was with the same
// Play, Pause, Stop and position bar; closing it (or Esc) hands them back to the pane. The
// picture keeps its aspect at any size: the renderer fits each frame to the picture's size.
#pragma once

#include <QDialog>

namespace quorbel::window {

class LargePreview : public QDialog {
  Q_OBJECT

 public:
  explicit LargePreview(QWidget* parent = nullptr);

  // Shows `controls` (the pane's picture and controls) filling this window.
  void Hold(QWidget* controls);
  QWidget* Held() const { return held_; }

 signals:
  // The window was closed; `controls` are to go back where they came from.
  void Returned(QWidget* controls);

 protected:
  void done(int result) override;

 private:
  QWidget* held_ = nullptr;
};

}  // namespace quorbel::window
