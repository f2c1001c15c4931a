// The preview pane at the lower left: a lowered frame that the player fills, and the Play,
// Pause and Stop buttons under it. The buttons stay enabled during a batch: the preview's
// handlers refuse to act then.
#pragma once

#include <QCoreApplication>
#include <QWidget>

#include "com/registry.h"

class QFrame;
class QToolButton;

namespace quorbel::window {

class PreviewPlayer;

class PreviewPane : public QWidget {
  Q_DECLARE_TR_FUNCTIONS(quorbel::window::PreviewPane)

 public:
  // `registry`: where the player finds registered splitters.
  explicit PreviewPane(QWidget* parent = nullptr, com::Registry registry = com::Registry::Default());

  // The lowered frame, and the player that fills it.
  QFrame* PlayerSlot() const { return panelPlay_; }
  PreviewPlayer* MoviePlayer1() const { return moviePlayer1_; }
  QToolButton* ButtonPlay() const { return buttonPlay_; }
  QToolButton* ButtonPause() const { return buttonPause_; }
  QToolButton* ButtonStop() const { return buttonStop_; }

 private:
  QFrame* panelPlay_;
  PreviewPlayer* moviePlayer1_;
  QToolButton* buttonPlay_;
  QToolButton* buttonPause_;
  QToolButton* buttonStop_;
};

}  // namespace quorbel::window
