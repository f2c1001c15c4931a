/*
 * Passes frames from any thread to Qt's paint path. ShowFrame swaps the image under the mutex and
 * queues a repaint. paintEvent copies the image under the same mutex and draws it centred on
 * black. resizeEvent stores the size atomically, so FrameArea reads it without locking.
 */
#include "video_widget.h"

#include <QMetaObject>
#include <QPainter>
#include <QResizeEvent>

namespace quorbel::window {

VideoWidget::VideoWidget(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setMinimumSize(1, 1);
}

QSize VideoWidget::FrameArea(double aspect) const {
  return renderers::FitToAspect({width_.load(), height_.load()}, aspect);
}

void VideoWidget::ShowFrame(QImage frame) {
  {
    const std::lock_guard lock(mutex_);
    frame_ = std::move(frame);
  }
  RequestPaint();
}

void VideoWidget::Clear() {
  ShowFrame(QImage());
}

QImage VideoWidget::Frame() const {
  const std::lock_guard lock(mutex_);
  return frame_;
}

void VideoWidget::RequestPaint() {
  // Queued, so a call from a worker thread runs update later on the widget's own thread.
  QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
}

void VideoWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  const QImage frame = Frame();
  if (frame.isNull()) return;
  // A frame converted for an older size is scaled once more, aspect kept.
  QSize size = frame.size();
  size.scale(this->size(), Qt::KeepAspectRatio);
  // Example: a 640x360 frame in an 800x600 widget scales to 800x450 and is drawn at (0, 75).
  const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, frame);
}

void VideoWidget::resizeEvent(QResizeEvent* event) {
  width_.store(event->size().width());
  height_.store(event->size().height());
  QWidget::resizeEvent(event);
}

}  // namespace quorbel::window
