// One stream's decoder: made unopened from the stream, so its settings can be changed first,
// opened when it is needed, then fed packets and drained of frames.
#pragma once

#include "base/av_ptr.h"

namespace quorbel::media {

class Decoder {
 public:
  // Parameters and packet time base from `stream`; the codec is `codec`, or else the libraries'
  // default decoder for the stream's codec id (there may be none: Open then fails).
  Decoder(const AVStream& stream, const AVCodec* codec);
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  // The settings before Open, the codec's state after it; null once closed.
  AVCodecContext* Context() const { return context_.get(); }
  // The codec Open would use; null when there is none.
  const AVCodec* Codec() const;

  // Opens the codec with `threads` threads (0: one per core). Returns 0 or a library error
  // (AVERROR_DECODER_NOT_FOUND without a codec).
  //
  // No lock is taken: the libraries (FFmpeg 5.1) serialise the initialisation of the codecs whose
  // initialisation is not thread-safe themselves, so jobs, the probe and a player may open codecs
  // at the same time.
  int Open(int threads, AVDictionary** options = nullptr);
  bool IsOpen() const { return open_; }
  // Frees the codec's state, its threads and the context.
  void Close();

  // Sends a packet (null: the end of the stream, after which Receive drains what is held).
  int Send(const AVPacket* packet);
  // A decoded frame; AVERROR(EAGAIN) when the decoder needs more packets, AVERROR_EOF when drained.
  int Receive(AVFrame* frame);
  // Forgets every packet and frame held, after a seek.
  void Flush();
  // Subtitles are decoded a packet at a time; `got` tells whether one came out.
  int DecodeSubtitle(const AVPacket& packet, AVSubtitle& subtitle, bool& got);

 private:
  CodecContextPtr context_;
  bool open_ = false;
};

}  // namespace quorbel::media
