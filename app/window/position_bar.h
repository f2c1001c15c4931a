// PositionBar: under the preview picture, a slider over the length of the file playing and the
// time text ("0:12 / 0:31"). It follows playback a few times a second; clicking the slider
// jumps there, dragging it seeks where it is let go, and its keys, the wheel and SeekBy (the
// pane's arrow keys) seek at once. Disabled, it neither seeks nor lets the pane's keys seek.
#pragma once

#include <QWidget>

#include "dshow/reference_clock.h"

class QLabel;
class QSlider;
class QTimer;

namespace quorbel::window {

class GraphSeeker;

class PositionBar : public QWidget {
  Q_OBJECT

 public:
  // `seeker` must outlive the bar.
  explicit PositionBar(GraphSeeker& seeker, QWidget* parent = nullptr);

  // Seeks `step` (negative: back) from where playback is.
  void SeekBy(dshow::REFERENCE_TIME step);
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

  GraphSeeker& seeker_;
  QSlider* slider_;
  QLabel* timeText_;
  QTimer* follow_;
  bool durationKnown_ = false;
  bool mouseHeld_ = false;  // on the slider: its moves seek only when it is let go
};

}  // namespace quorbel::window
