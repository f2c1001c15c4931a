/*
 * Computes frame sizes that keep a given aspect inside an area, and keeps the latest frame of an
 * offscreen target behind a mutex.
 */
#include "picture_target.h"

#include <algorithm>
#include <cmath>

namespace quorbel::renderers {

QSize FitToAspect(QSize area, double aspect) {
  const int width = std::max(1, area.width());
  const int height = std::max(1, area.height());
  if (!(aspect > 0) || !std::isfinite(aspect)) return {width, height};
  // For a 1920x1080 area at 4:3, 1920 ≥ 1440, so the result is 1440x1080. At 2.39, 1920 < 2581, so
  // the width is kept and the result is 1920x803.
  if (width >= height * aspect) return {std::max(1, static_cast<int>(std::lround(height * aspect))), height};
  return {width, std::max(1, static_cast<int>(std::lround(width / aspect)))};
}

void OffscreenPicture::ShowFrame(QImage frame) {
  const std::lock_guard lock(mutex_);
  frame_ = std::move(frame);
}

QImage OffscreenPicture::Frame() const {
  const std::lock_guard lock(mutex_);
  return frame_;
}

}  // namespace quorbel::renderers
