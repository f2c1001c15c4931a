#include "pipeline/process_packet.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <new>
#include <thread>

#include "pipeline/audio_volume.h"
#include "pipeline/decode.h"
#include "pipeline/run_setup.h"
#include "pipeline/stream_copy.h"
#include "pipeline/subtitle_output.h"
#include "pipeline/video_prepare.h"
#include "quorbel/exceptions.h"

extern "C" {
#include <libavutil/time.h>
}

namespace quorbel {

namespace {

// Rate emulation sleeps only when the stream is this far ahead of the wall clock.
constexpr int64_t kEmulationSlackUs = 50000;

bool PastStartTime(const TCustomFFmpeg& job, const TInputStreamState& ist) {
  const int64_t startUs = job.settings.startTimeUs;
  return startUs == 0 || ist.Pts >= startUs;
}

// Delivers no faster than real time: waits until the frame is due.
void EmulateRate(TInputStreamState& ist) {
  if (!ist.Input->rateEmulation) return;
  const AVRational frameTime = DecoderTimeBase(ist.Stream);
  if (frameTime.den != 0) {
    const int64_t dueUs = int64_t{ist.EmuFrames} * frameTime.num * 1000000 / frameTime.den;
    const int64_t aheadUs = dueUs - (av_gettime() - ist.ReadStart);
    if (aheadUs > kEmulationSlackUs) std::this_thread::sleep_for(std::chrono::milliseconds(aheadUs / 1000));
  }
  ++ist.EmuFrames;
}

// A packet that is not decoded moves the clock by one frame of its stream; the packet's own
// duration stands in where the stream names no frame length (PCM, unknown frame rate).
void AdvanceWithoutDecoding(TInputStreamState& ist, const AVPacket& packet) {
  const AVCodecParameters* parameters = ist.Stream->codecpar;
  int64_t stepUs = 0;
  if (parameters->codec_type == AVMEDIA_TYPE_AUDIO) {
    if (parameters->sample_rate > 0)
      stepUs = int64_t{1000000} * parameters->frame_size / parameters->sample_rate;
  } else if (parameters->codec_type == AVMEDIA_TYPE_VIDEO) {
    const AVRational frameTime = DecoderTimeBase(ist.Stream);
    if (frameTime.num != 0) stepUs = int64_t{1000000} * frameTime.num / frameTime.den;
  } else {
    return;
  }
  if (stepUs == 0 && packet.duration > 0)
    stepUs = av_rescale_q(packet.duration, ist.Stream->time_base, AV_TIME_BASE_Q);
  ist.NextPts += stepUs;
}

template <typename Action>
void ForEachOutputOf(RunTables& tables, int32_t inputIndex, bool encoding, Action action) {
  for (const auto& ost : tables.OutputStreams) {
    if (ost->SourceIndex == inputIndex && ost->EncodingNeeded == encoding) action(*ost);
  }
}

void Deliver(TranscodeRun& run, int32_t inputIndex, TInputStreamState& ist, DecodedData& data,
             const AVPacket* packet) {
  TCustomFFmpeg& job = run.job;
  RunTables& tables = run.tables;
  AVFrame* picture = data.picture != nullptr ? PrepareVideoFrame(run, ist, data.picture) : nullptr;
  if (data.samples != nullptr && !ApplyVolume(*data.samples, job.settings.audioVolume)) {
    throw std::bad_alloc();
  }
  EmulateRate(ist);
  if (!PastStartTime(job, ist)) return;
  ForEachOutputOf(tables, inputIndex, true, [&](TOutputStreamState& ost) {
    const FrameClock clock{ost.SyncStream->Pts, ist.Quality};
    switch (ost.Encoder()->codec_type) {
      case AVMEDIA_TYPE_AUDIO:
        run.stages.Encode(ost, *data.samples, clock);
        break;
      case AVMEDIA_TYPE_VIDEO:
        run.stages.Encode(ost, *picture, clock);
        break;
      case AVMEDIA_TYPE_SUBTITLE:
        EncodeSubtitle(run, ost, ist, *data.subtitle, packet != nullptr ? packet->pts : AV_NOPTS_VALUE);
        break;
      default:
        throw FFMpegException("invalid codec_type");
    }
  });
}

// End of the run: the stages of the audio and video encoders fed by this stream drain them.
void EndEncoderFrames(TranscodeRun& run, int32_t inputIndex) {
  ForEachOutputOf(run.tables, inputIndex, true, [&](TOutputStreamState& ost) {
    const AVMediaType type = ost.Encoder()->codec_type;
    if (type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_VIDEO) run.stages.EndOfFrames(ost);
  });
}

}  // namespace

int ProcessPacket(TranscodeRun& run, int32_t inputIndex, const AVPacket* packet) {
  TCustomFFmpeg& job = run.job;
  RunTables& tables = run.tables;
  TInputStreamState& ist = *tables.InputStreams[static_cast<size_t>(inputIndex)];
  if (ist.NextPts == AV_NOPTS_VALUE) ist.NextPts = ist.Pts;
  if (packet != nullptr) {
    if (packet->dts != AV_NOPTS_VALUE) {
      ist.NextPts = av_rescale_q(packet->dts, ist.Stream->time_base, AV_TIME_BASE_Q);
    }
    ist.Pts = ist.NextPts;
    if (!ist.DecodingNeeded) {
      AdvanceWithoutDecoding(ist, *packet);
      EmulateRate(ist);
    }
    // Copies take the packet as it came, once, whether or not the stream is also decoded.
    if (PastStartTime(job, ist)) {
      ForEachOutputOf(tables, inputIndex, false,
                      [&](TOutputStreamState& ost) { CopyPacket(run, ost, ist, *packet); });
    }
  }
  if (ist.DecodingNeeded) {
    const int decoded = DecodePacket(run, ist, packet,
                                     [&](DecodedData& data) { Deliver(run, inputIndex, ist, data, packet); });
    if (decoded < 0) return -1;
  }
  if (packet == nullptr) EndEncoderFrames(run, inputIndex);
  return 0;
}

}  // namespace quorbel
