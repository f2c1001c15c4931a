// The "vol" option: decoded audio scaled by volume / 256 in its own sample format, and
// floating-point samples held within full scale on their way to an encoder.
#pragma once

#include <cstdint>

extern "C" {
#include <libavutil/frame.h>
}

namespace quorbel {

inline constexpr int32_t kUnchangedVolume = 256;

// Scales every sample of `frame` (made writable first) by volume / 256. Integer samples round as
// (s x volume + 128) >> 8, an arithmetic shift, and are clipped to their range (8-bit unsigned
// samples around their middle, 128). Floating-point samples are multiplied and held within full
// scale, -1 to 1, with NaN as 0, also at kUnchangedVolume (the frame is then left alone when
// every sample is within it): integer samples cannot leave their range, and encoders given
// samples far beyond it fail or abort the process. Returns false when the frame cannot be made
// writable.
bool ApplyVolume(AVFrame& frame, int32_t volume);

}  // namespace quorbel
