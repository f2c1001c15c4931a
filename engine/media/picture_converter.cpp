/*
 * Converts pictures through one cached libswscale scaler. Prepare checks the sizes and formats,
 * then makes or keeps the scaler. Each Convert overload prepares before it scales, so a failed
 * preparation leaves no scaler and a target that was not written.
 */
#include "media/picture_converter.h"

namespace quorbel::media {

bool PictureConverter::Prepare(int sourceWidth, int sourceHeight, AVPixelFormat sourceFormat, int width,
                               int height, AVPixelFormat format) {
  // Stays null when any check fails, so the reset below drops the old scaler and IsPrepared turns
  // false.
  SwsContext* scaler = nullptr;
  // The scaler library aborts on a pixel format it does not know, so ask first.
  if (sourceWidth > 0 && sourceHeight > 0 && width > 0 && height > 0 &&
      sws_isSupportedInput(sourceFormat) > 0 && sws_isSupportedOutput(format) > 0) {
    // The cache frees the old scaler itself when the parameters change.
    scaler = sws_getCachedContext(scaler_.release(), sourceWidth, sourceHeight, sourceFormat, width, height,
                                  format, flags_, nullptr, nullptr, nullptr);
  }
  scaler_.reset(scaler);
  return scaler_ != nullptr;
}

bool PictureConverter::Convert(const PictureView& source, int sourceWidth, int rows,
                               AVPixelFormat sourceFormat, const PictureView& target, int width, int height,
                               AVPixelFormat format) {
  // The scaler is prepared for a source `rows` high. Converting fewer rows than the picture has
  // therefore sets up a scaler for that shorter picture.
  if (!Prepare(sourceWidth, rows, sourceFormat, width, height, format)) return false;
  sws_scale(scaler_.get(), source.data.data(), source.linesize.data(), 0, rows, target.data.data(),
            target.linesize.data());
  return true;
}

bool PictureConverter::Convert(const AVFrame& source, AVFrame& target) {
  return Convert(ViewOf(source), source.width, source.height, static_cast<AVPixelFormat>(source.format),
                 ViewOf(target), target.width, target.height, static_cast<AVPixelFormat>(target.format));
}

}  // namespace quorbel::media
