// PositionBar: under the preview picture, a slider over the length of the file playing and the
// time text ("0:12 / 0:31"). It follows playback a few times a second; clicking the slider
// jumps there, dragging it seeks where it is let go, and its keys, the wheel and SeekBy (the
// pane's arrow keys) seek at once. Disabled, it neither seeks nor lets the pane's keys seek.
#pragma once

#include <QWidget>

#include "player.h"

class QLabel;
class QSlider;
class QTimer;

namespace quorbel::window {

class PositionBar : public QWidget {
  Q_OBJECT

 public:
  // `player` must outlive the bar.
  explicit PositionBar(player::Player& player, QWidget* parent = nullptr);

  // Seeks `seconds` (negative: back) from where playback is.
  void SeekBy(double seconds);
  // Shows where playback is now.
  void Refresh();

  QSlider* Slider() const { return slider_; }
  QLabel* TimeText() const { return timeText_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SeekTo(int milliseconds);
  QString TimeTextFor(int positionMs, int durationMs) const;
  void ShowTime(int positionMs, int durationMs);

  player::Player& player_;
  QSlider* slider_;
  QLabel* timeText_;
  QTimer* follow_;
  bool durationKnown_ = false;
  bool mouseHeld_ = false;  // on the slider: its moves seek only when it is let go
};

}  // namespace quorbel::window
