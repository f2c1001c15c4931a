// Where the picture renderer shows frames: the window's video widget, or an offscreen picture
// of the pane's size for a player without a window.
#pragma once

#include <QImage>
#include <QSize>
#include <mutex>

namespace quorbel::renderers {

class PictureTarget {
 public:
  virtual ~PictureTarget() = default;
  // The size a frame of display aspect `aspect` (width / height) is shown at. Any thread.
  virtual QSize FrameArea(double aspect) const = 0;
  // Shows `frame` from now on. Any thread.
  virtual void ShowFrame(QImage frame) = 0;
};

// The largest size with the aspect `aspect` that fits `area`, at least 1 x 1; all of `area`
// when the aspect is not a positive number.
QSize FitToAspect(QSize area, double aspect);

// Keeps the last frame, in an area of a fixed size.
class OffscreenPicture final : public PictureTarget {
 public:
  explicit OffscreenPicture(QSize area) : area_(area) {}
  QSize FrameArea(double aspect) const override { return FitToAspect(area_, aspect); }
  void ShowFrame(QImage frame) override;
  QImage Frame() const;

 private:
  const QSize area_;
  mutable std::mutex mutex_;
  QImage frame_;  // guarded by mutex_
};

}  // namespace quorbel::renderers
