/*
 * DecodePacket routes each packet by the stream's codec type: audio and video go to DecodeFrames,
 * subtitles to DecodeSubtitle, and anything else fails with -1. DecodeFrames sends one packet, or
 * nullptr to drain, and then receives frames until the decoder wants more input or has ended.
 * Before each frame is delivered, ist.Pts is set to the frame's start and ist.NextPts is moved
 * past it. The clock fields UnansweredPacketUs, LastFramePacketDts and DecodedEndUs persist across
 * calls and carry timing from one packet to the next. Every unit arrives in the same
 * ist.DecodedFrame object, so deliver must not keep that frame across calls.
 */
#include "pipeline/decode.h"

#include <algorithm>
#include <new>

#include "base/text.h"
#include "pipeline/pipeline_owners.h"
#include "pipeline/run_setup.h"

namespace quorbel {

namespace {

// Frees the decoded subtitle with avsubtitle_free when the scope ends, whether deliver returns or
// throws. Copying is deleted so the subtitle is freed only once.
class SubtitleRelease {
 public:
  explicit SubtitleRelease(AVSubtitle* subtitle) : subtitle_(subtitle) {}
  ~SubtitleRelease() { avsubtitle_free(subtitle_); }
  SubtitleRelease(const SubtitleRelease&) = delete;
  SubtitleRelease& operator=(const SubtitleRelease&) = delete;

 private:
  AVSubtitle* subtitle_;
};

int DecodeFrames(TranscodeRun& run, TInputStreamState& ist, const AVPacket* packet,
                 const DecodedSink& deliver) {
  TCustomFFmpeg& job = run.job;
  media::Decoder& decoder = *ist.Input->decoder;
  // Remembers the clock when a packet goes in before any frame has answered one. Only the first
  // unanswered packet's time is kept, and it times a later frame that has no pkt_dts.
  if (packet != nullptr && ist.UnansweredPacketUs == AV_NOPTS_VALUE) ist.UnansweredPacketUs = ist.NextPts;
  const int sent = decoder.Send(packet);
  // An end-of-stream answer is not a failure: the receive loop still runs and ends on EOF.
  if (sent < 0 && sent != AVERROR_EOF) return -1;
  if (!ist.DecodedFrame) {
    ist.DecodedFrame = MakeFrame();
    if (!ist.DecodedFrame) throw std::bad_alloc();
  }
  AVFrame* frame = ist.DecodedFrame.get();
  // count numbers the frames that come out of this one call; it is used only for the
  // multiple-frames log.
  for (int count = 0;; ++count) {
    const int received = decoder.Receive(frame);
    // EAGAIN means the decoder needs another packet and EOF means it is fully drained; both end
    // the call with success.
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return 0;
    if (received < 0) return -1;
    const FrameUnref release(frame);
    // The clock follows the packet that carried this frame, not the one just sent: with frame
    // threads the two are several packets apart.
    if (frame->pkt_dts != AV_NOPTS_VALUE && frame->pkt_dts != ist.LastFramePacketDts) {
      // A repeated dts means another frame from the same packet, so the clock keeps advancing by
      // duration instead of snapping back. Example: pkt_dts 3600 in a 1/90000 time base gives
      // NextPts 40000 µs.
      ist.LastFramePacketDts = frame->pkt_dts;
      ist.NextPts = av_rescale_q(frame->pkt_dts, ist.Stream->time_base, AV_TIME_BASE_Q);
    } else if (frame->pkt_dts == AV_NOPTS_VALUE) {
      // Without a dts, the time of the unanswered packet is used first, then the end of the last
      // decoded unit.
      if (ist.UnansweredPacketUs != AV_NOPTS_VALUE) {
        ist.NextPts = ist.UnansweredPacketUs;
      } else if (ist.DecodedEndUs != AV_NOPTS_VALUE) {
        ist.NextPts = ist.DecodedEndUs;
      }
    }
    ist.UnansweredPacketUs = AV_NOPTS_VALUE;
    ist.Pts = ist.NextPts;
    if (packet != nullptr && count > 0 && job.Verbosity() > 0) {
      job.Log(0, StrPrintf("Multiple frames in a packet from stream %d", packet->stream_index));
    }
    DecodedData data;
    if (decoder.Context()->codec_type == AVMEDIA_TYPE_AUDIO) {
      // Empty audio frames are skipped, with no delivery and no clock advance.
      if (frame->nb_samples <= 0) continue;
      if (frame->sample_rate <= 0 || frame->ch_layout.nb_channels <= 0) return -1;
      // Example: 1024 samples at 48000 Hz add 21333 µs; the integer division truncates.
      ist.NextPts += int64_t{1000000} * frame->nb_samples / frame->sample_rate;
      data.samples = frame;
    } else {
      ist.Quality = static_cast<float>(frame->quality);
      const AVRational frameTime = DecoderTimeBase(ist.Stream);
      // A zero numerator leaves the clock where it is. Example: 1/25 adds 40000 µs.
      if (frameTime.num != 0) ist.NextPts += int64_t{1000000} * frameTime.num / frameTime.den;
      data.picture = frame;
    }
    // Kept as the fallback time for a later frame that has no dts and no unanswered packet.
    ist.DecodedEndUs = ist.NextPts;
    deliver(data);
  }
}

int DecodeSubtitle(TInputStreamState& ist, const AVPacket* packet, const DecodedSink& deliver) {
  // Subtitle decoders hold nothing back to drain.
  if (packet == nullptr) return 0;
  ist.Pts = ist.NextPts;
  AVSubtitle subtitle{};
  bool got = false;
  if (ist.Input->decoder->DecodeSubtitle(*packet, subtitle, got) < 0) return -1;
  // The packet held nothing to show; nothing is delivered.
  if (!got) return 0;
  const SubtitleRelease release(&subtitle);
  DecodedData data;
  data.subtitle = &subtitle;
  deliver(data);
  return 0;
}

}  // namespace

int DecodePacket(TranscodeRun& run, TInputStreamState& ist, const AVPacket* packet,
                 const DecodedSink& deliver) {
  switch (ist.Decoder()->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
    case AVMEDIA_TYPE_VIDEO:
      return DecodeFrames(run, ist, packet, deliver);
    case AVMEDIA_TYPE_SUBTITLE:
      return DecodeSubtitle(ist, packet, deliver);
    default:
      return -1;
  }
}

}  // namespace quorbel
