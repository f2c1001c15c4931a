// What a transcode run keeps besides its tables: byte and frame counters, the encode buffer and
// the work buffers of the audio, video and subtitle paths.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/av_ptr.h"
#include "pipeline/pipeline_owners.h"
#include "pipeline/video_buffers.h"

namespace quorbel {

inline constexpr int32_t kDefaultEncodeBufferSize = 262144;

struct RunState {
  // Counted by every stage.
  std::atomic<int64_t> VideoBytes{0};  // video packets produced, copied or encoded
  std::atomic<int64_t> AudioBytes{0};  // audio packets produced, copied or encoded
  std::atomic<int32_t> DupFrames{0};   // video frame-rate control
  std::atomic<int32_t> DropFrames{0};
  // Bytes the writer has given the first output file, for the progress report and "fs".
  std::atomic<int64_t> OutputBytes{0};
  int64_t HeaderBytes = 0;  // global headers (extra data) of the opened encoders
  int64_t TimerStart = 0;   // wall clock (us) when the main loop began

  // Scratch for the encoders, at least 4 bytes per pixel of the largest video output.
  int32_t EncodeBufferSize = kDefaultEncodeBufferSize;
  AvMemoryPtr<uint8_t> EncodeBuffer;

  FilePtr VideoStatsFile;  // "vstats" lines, opened at the first encoded video frame

  VideoBuffers videoBuffers;  // frame hooks, encoder input, subtitles
};

}  // namespace quorbel
