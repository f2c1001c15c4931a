// Audio samples the caller owns, in one sample format: a plane per channel (planar formats) or one
// plane of interleaved samples, with room that only grows.
#pragma once

#include <cstdint>
#include <vector>

#include "base/av_ptr.h"

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace quorbel::media {

class SampleBuffer {
 public:
  // Room for `samples` samples of `format` with `channels` channels, keeping the memory when it is
  // large enough. False when memory runs out (the buffer is then empty).
  bool Reserve(AVSampleFormat format, int channels, int samples);
  // One pointer per plane, as the libraries' sample functions take them.
  uint8_t** Planes() { return planes_.data(); }
  int Capacity() const { return capacity_; }

 private:
  AvMemoryPtr<uint8_t> memory_;
  std::vector<uint8_t*> planes_;
  AVSampleFormat format_ = AV_SAMPLE_FMT_NONE;
  int channels_ = 0;
  int capacity_ = 0;
};

// The planes of `frame` from sample `offset` on, into `planes` (resized to the frame's plane count).
void PlanesFrom(const AVFrame& frame, int offset, std::vector<const uint8_t*>& planes);

}  // namespace quorbel::media
