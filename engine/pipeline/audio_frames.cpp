/*
 * Fills the stream's one reused frame with a block of samples and passes it to EncodeFrame.
 * WritableFrame reallocates the frame's buffers only when it has none, they are too small, or
 * another reference still shares them, so its capacity only grows. EncodeSamples then copies from
 * the given planes or reads from ost.AudioFifo, and stamps a pts that never falls behind the
 * previous frame's end.
 */
#include "pipeline/audio_frames.h"

#include <algorithm>
#include <new>

#include "pipeline/encoder_output.h"
#include "quorbel/exceptions.h"

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace quorbel {

namespace {

// The reused frame, with room for count samples and no reference held elsewhere.
AVFrame* WritableFrame(AudioEncoderInput& input, const AVCodecContext* enc, int count) {
  if (!input.Frame) {
    input.Frame = MakeFrame();
    if (!input.Frame) throw std::bad_alloc();
  }
  AVFrame* frame = input.Frame.get();
  // A new buffer keeps the larger of count and the old capacity: a 1024-sample frame still shared
  // when 512 are asked for is remade at 1024.
  if (frame->buf[0] == nullptr || input.FrameCapacity < count || av_frame_is_writable(frame) == 0) {
    av_frame_unref(frame);
    frame->format = enc->sample_fmt;
    frame->sample_rate = enc->sample_rate;
    if (av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout) < 0) throw std::bad_alloc();
    frame->nb_samples = std::max(count, input.FrameCapacity);
    if (av_frame_get_buffer(frame, 0) < 0) throw std::bad_alloc();
    input.FrameCapacity = frame->nb_samples;
  }
  frame->nb_samples = count;
  return frame;
}

}  // namespace

void EncodeSamples(TranscodeRun& run, TOutputStreamState& ost, const uint8_t* const* planes, int count,
                   int64_t ptsSamples) {
  const AVCodecContext* enc = ost.Encoder();
  AudioEncoderInput& input = ost.Audio.Encoder;
  AVFrame* frame = WritableFrame(input, enc, count);
  if (planes != nullptr) {
    av_samples_copy(frame->extended_data, const_cast<uint8_t* const*>(planes), 0, 0, count,
                    enc->ch_layout.nb_channels, enc->sample_fmt);
  } else if (av_audio_fifo_read(ost.AudioFifo.get(), reinterpret_cast<void**>(frame->extended_data), count) !=
             count) {
    throw FFMpegException("Audio encoding failed");
  }
  // Example: NextPts 2048 and ptsSamples 2000 give pts 2048, so frames never overlap; NextPts
  // becomes 2048 + count.
  const int64_t pts = input.NextPts == AV_NOPTS_VALUE ? ptsSamples : std::max(ptsSamples, input.NextPts);
  input.NextPts = pts + count;
  frame->pts = av_rescale_q(pts, AVRational{1, enc->sample_rate}, enc->time_base);
  EncodeFrame(run, ost, frame);
}

}  // namespace quorbel
