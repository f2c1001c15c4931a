// The audio path's memory for one re-encoded audio stream: work buffers that only grow, so a
// steady run allocates nothing, and what the stream needs to hand frames to its encoder.
#pragma once

#include <cstdint>
#include <vector>

#include "base/av_ptr.h"
#include "media/sample_buffer.h"

namespace quorbel {

// The frame handed to the stream's encoder.
struct AudioEncoderInput {
  FramePtr Frame;             // reused while the encoder holds no reference to it
  int32_t FrameCapacity = 0;  // samples per channel the frame's buffers hold
  // The earliest pts (encoder samples) the next frame may take, so the encoder and the
  // multiplexer never see time run backwards; none before the first frame.
  int64_t NextPts = AV_NOPTS_VALUE;
};

struct AudioBuffers {
  media::SampleBuffer Converted;       // a block in the encoder's format, after the converter
  media::SampleBuffer SilenceBuffer;   // inserted silence followed by the block
  std::vector<const uint8_t*> Planes;  // where a block's planes start
  AudioEncoderInput Encoder;
};

}  // namespace quorbel
