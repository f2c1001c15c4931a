// Scaling and pixel-format conversion of pictures (libswscale). The scaler is kept while sizes,
// formats and flags stay the same, and made anew when they change.
#pragma once

#include "base/av_ptr.h"
#include "media/picture.h"

namespace quorbel::media {

class PictureConverter {
 public:
  explicit PictureConverter(int flags = SWS_BICUBIC) : flags_(flags) {}

  // The scaler's algorithm and options (SWS_* flags); a change makes the next scaler anew.
  void SetFlags(int flags) { flags_ = flags; }

  bool IsPrepared() const { return scaler_ != nullptr; }

  // Makes (or keeps) the scaler from sourceWidth x sourceHeight pictures of sourceFormat to
  // width x height of format. False when the libraries cannot convert between the two, or a size
  // is not positive; there is no scaler then.
  bool Prepare(int sourceWidth, int sourceHeight, AVPixelFormat sourceFormat, int width, int height,
               AVPixelFormat format);

  // Converts the `rows` top rows of `source` (sourceWidth wide, sourceFormat) into `target`
  // (width x height of format). False, with `target` untouched, when Prepare fails.
  bool Convert(const PictureView& source, int sourceWidth, int rows, AVPixelFormat sourceFormat,
               const PictureView& target, int width, int height, AVPixelFormat format);
  // A whole frame into another, each of its own size and format.
  bool Convert(const AVFrame& source, AVFrame& target);

 private:
  SwsContextPtr scaler_;
  int flags_;
};

}  // namespace quorbel::media
