// The "vol" option: decoded audio scaled by volume / 256 in its own sample format.
#pragma once

#include <cstdint>

extern "C" {
#include <libavutil/frame.h>
}

namespace quorbel {

// Scales every sample of `frame` (made writable first) by volume / 256. Integer samples round as
// (s x volume + 128) >> 8, an arithmetic shift, and are clipped to their range (8-bit unsigned
// samples around their middle, 128); floating-point samples are multiplied. Returns false when
// the frame cannot be made writable.
bool ApplyVolume(AVFrame& frame, int32_t volume);

}  // namespace quorbel
