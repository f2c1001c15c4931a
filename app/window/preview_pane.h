// The preview pane at the lower left: a lowered frame that the player fills, the position bar
// under it, and the Play, Pause and Stop buttons. The buttons stay enabled during a batch: the
// preview's handlers refuse to act then. Left and Right seek 5 s while the picture has the
// focus; a double click on it asks for the large preview, which takes the picture and the
// controls into a window of its own until it closes (a double click there closes it too).
#pragma once

#include <QCoreApplication>
#include <QWidget>

#include "com/registry.h"

class QFrame;
class QLabel;
class QToolButton;

namespace quorbel::window {

class LargePreview;
class PositionBar;
class PreviewPlayer;

class PreviewPane : public QWidget {
  Q_OBJECT

 public:
  // `registry`: where the player finds registered splitters.
  explicit PreviewPane(QWidget* parent = nullptr, com::Registry registry = com::Registry::Default());

  // The lowered frame, and the player that fills it.
  QFrame* PlayerSlot() const { return panelPlay_; }
  PreviewPlayer* MoviePlayer1() const { return moviePlayer1_; }
  PositionBar* Position() const { return position_; }
  QToolButton* ButtonPlay() const { return buttonPlay_; }
  QToolButton* ButtonPause() const { return buttonPause_; }
  QToolButton* ButtonStop() const { return buttonStop_; }

  // Moves the picture and the controls into the large preview (or raises it when it is open).
  void OpenLargePreview();
  // The large preview while it is open, else null.
  LargePreview* Large() const { return large_; }

 signals:
  // The picture was double-clicked in the pane.
  void LargePreviewRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void TakeBack(QWidget* controls);

  QWidget* controls_;  // the frame, the position bar and the buttons
  QFrame* panelPlay_;
  PreviewPlayer* moviePlayer1_;
  PositionBar* position_;
  QToolButton* buttonPlay_;
  QToolButton* buttonPause_;
  QToolButton* buttonStop_;
  QLabel* elsewhere_;  // stands in for the picture while the large preview shows it
  LargePreview* large_ = nullptr;
};

}  // namespace quorbel::window
