// The preview pane at the lower left: a lowered frame where the player will play the selected
// file, and the Play, Pause and Stop buttons under it. There is no player yet, so the buttons
// stay disabled; PlayerSlot is where the player widget goes.
#pragma once

#include <QWidget>

class QFrame;
class QToolButton;

namespace quorbel::window {

class PreviewPane : public QWidget {
 public:
  explicit PreviewPane(QWidget* parent = nullptr);

  // The lowered frame; a player widget fills it through its layout.
  QFrame* PlayerSlot() const { return panelPlay_; }
  QToolButton* ButtonPlay() const { return buttonPlay_; }
  QToolButton* ButtonPause() const { return buttonPause_; }
  QToolButton* ButtonStop() const { return buttonStop_; }

 private:
  QFrame* panelPlay_;
  QToolButton* buttonPlay_;
  QToolButton* buttonPause_;
  QToolButton* buttonStop_;
};

}  // namespace quorbel::window
