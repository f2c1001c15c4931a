// VideoWidget: the picture of the preview pane. It paints the last frame handed to it, centred
// on black in the widget: the pane's renderer scales each frame to FrameArea, which keeps the
// frame's display aspect (letterboxed or pillarboxed). Frames may be handed over from any
// thread; painting happens on the widget's own.
#pragma once

#include <QImage>
#include <QWidget>
#include <atomic>
#include <mutex>

#include "picture_target.h"

namespace quorbel::window {

class VideoWidget : public QWidget, public renderers::PictureTarget {
  Q_OBJECT

 public:
  explicit VideoWidget(QWidget* parent = nullptr);

  // The largest size with the display aspect `aspect` (width / height) that fits the widget,
  // at least 1 x 1. Any thread.
  QSize FrameArea(double aspect) const override;
  // Shows `frame` from the next paint on. Any thread.
  void ShowFrame(QImage frame) override;
  // Shows black again. Any thread.
  void Clear();
  // The frame shown now (null when none).
  QImage Frame() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void RequestPaint();

  std::atomic<int> width_{0};
  std::atomic<int> height_{0};
  mutable std::mutex mutex_;
  QImage frame_;  // guarded by mutex_
};

}  // namespace quorbel::window
