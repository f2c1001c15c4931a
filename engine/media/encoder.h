// One stream's encoder: made unopened, so the caller can set it up, opened when the run starts,
// then fed frames and drained of packets.
#pragma once

#include "base/av_ptr.h"

namespace quorbel::media {

class Encoder {
 public:
  // A context of `type` and `id` for `codec`, which may be null (a copied stream, or an id no
  // encoder serves: Open then fails).
  Encoder(const AVCodec* codec, AVMediaType type, AVCodecID id);
  ~Encoder();
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;

  // The settings before Open, the codec's state after it; null once closed.
  AVCodecContext* Context() const { return context_.get(); }
  // The codec Open would use: the context's, or else the default encoder for its id; may be null.
  const AVCodec* Codec() const;

  // Second-pass statistics (stats_in); the encoder keeps the text while its context lives.
  void SetPassStatistics(AvStringPtr text);

  // Opens the codec with `threads` threads (0: one per core); `options` as for avcodec_open2.
  // Returns 0 or a library error (AVERROR_ENCODER_NOT_FOUND without a codec). No lock is taken
  // (see Decoder::Open).
  int Open(int threads, AVDictionary** options);
  bool IsOpen() const { return open_; }
  // What the opened encoder tells a muxer about `stream`: codec parameters, coded side data
  // (buffer sizes that program streams need, for one) and the time base.
  int DescribeStream(AVStream& stream) const;
  // Frees the codec's state, its threads and the context.
  void Close();

  // Sends a frame (null: the end of the stream; sending it again is no error).
  int Send(const AVFrame* frame);
  // An encoded packet; AVERROR(EAGAIN) when the encoder needs more frames, AVERROR_EOF when
  // drained. An encoder that cannot end without a picture (SVT-AV1 waits for ever, in its drain
  // and in its close, when the end of the stream comes before any picture) was given a blank one
  // at the end instead: it gives no packet, only AVERROR_EOF.
  int Receive(AVPacket* packet);
  int EncodeSubtitle(uint8_t* buffer, int sizeBytes, const AVSubtitle& subtitle);

 private:
  CodecContextPtr context_;
  AvStringPtr passStatistics_;
  // An end of the stream with no picture before it; see Receive.
  int EndWithBlankPicture();
  // Before the context goes: the end of the stream for an encoder that must have it.
  void SettleBeforeClose();

  bool open_ = false;
  bool drained_ = false;
  bool sentFrame_ = false;
  bool discardPackets_ = false;
};

}  // namespace quorbel::media
