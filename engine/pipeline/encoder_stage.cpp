#include "pipeline/encoder_stage.h"

#include <limits>
#include <vector>

#include "pipeline/audio_output.h"
#include "pipeline/encoder_output.h"
#include "pipeline/video_output.h"
#include "pipeline/video_stats.h"
#include "quorbel/exceptions.h"

namespace quorbel {

namespace {

// Frames a stage may have waiting: enough to ride out one slow frame of the other side, few
// enough that decoded pictures do not pile up. Blocks of samples are small.
constexpr size_t kQueuedPictures = 4;
constexpr size_t kQueuedSampleBlocks = 16;

// A stage ahead of the run's thread would let these limits stop frames later than they do now.
bool LimitsFollowOutput(const OptionState& s) {
  constexpr int32_t kNoFrameLimit = std::numeric_limits<int32_t>::max();
  return s.recordingTimeUs != std::numeric_limits<int64_t>::max() || s.outputSizeLimit != 0 ||
         s.maxVideoFrames != kNoFrameLimit || s.maxAudioFrames != kNoFrameLimit ||
         s.maxSubtitleFrames != kNoFrameLimit || s.maxDataFrames != kNoFrameLimit;
}

}  // namespace

void EncodeOnStage(TranscodeRun& run, TOutputStreamState& ost, const AVFrame* frame,
                   const FrameClock& clock) {
  switch (ost.Encoder()->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
      if (frame != nullptr) {
        EncodeAudio(run, ost, clock, *frame);
        return;
      }
      // The resampler's tail goes out for every encoder; sample-based ones keep nothing back.
      EncodeAudioRemainder(run, ost);
      if (ost.Encoder()->frame_size > 1) DrainEncoder(run, ost);
      return;
    case AVMEDIA_TYPE_VIDEO:
      if (frame != nullptr) {
        const int frameSize = EncodeVideo(run, ost, clock, *frame);
        if (!run.job.settings.vstatsFileName.empty() && frameSize != 0) WriteVideoStats(run, ost, frameSize);
        return;
      }
      DrainEncoder(run, ost);
      return;
    default:
      throw FFMpegException("invalid codec_type");
  }
}

void StartStages(TranscodeRun& run) {
  const OptionState& s = run.job.settings;
  // The headers count towards "fs" and the size in the progress report.
  const std::vector<OutputFile>& files = run.job.outputFiles;
  if (!files.empty() && files.front().Context()->pb != nullptr) {
    run.state.OutputBytes = avio_tell(files.front().Context()->pb);
  }
  if (LimitsFollowOutput(s) || !s.vstatsFileName.empty()) return;
  std::vector<PipelineStages::EncoderStageSpec> encoded;
  bool pictures = false;
  for (const auto& ost : run.tables.OutputStreams) {
    if (!ost->EncodingNeeded) continue;
    const AVMediaType type = ost->Encoder()->codec_type;
    if (type == AVMEDIA_TYPE_VIDEO) encoded.push_back({ost.get(), kQueuedPictures});
    if (type == AVMEDIA_TYPE_AUDIO) encoded.push_back({ost.get(), kQueuedSampleBlocks});
    pictures = pictures || type == AVMEDIA_TYPE_VIDEO;
  }
  // One audio encoder alone has nothing to overlap with but reading, which costs less than the
  // hand-overs would.
  if (!pictures && encoded.size() < 2) return;
  run.stages.Start(encoded, static_cast<int32_t>(run.job.outputFiles.size()));
}

}  // namespace quorbel
