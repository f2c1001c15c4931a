/*
 * Wraps one stream's decoding context. The constructor copies the stream's parameters into an
 * unopened context, and Open picks the codec and thread count. Send and Receive, or
 * DecodeSubtitle, then turn packets into frames until Close frees everything; Flush acts only
 * after a successful Open.
 */
#include "media/decoder.h"

#include <new>

namespace quorbel::media {

Decoder::Decoder(const AVStream& stream, const AVCodec* codec) {
  // The default decoder may be null; the context is still made, and Open reports the missing
  // codec.
  if (codec == nullptr) codec = avcodec_find_decoder(stream.codecpar->codec_id);
  context_.reset(avcodec_alloc_context3(codec));
  // A failed allocation and a failed parameter copy are both reported as out of memory.
  if (!context_ || avcodec_parameters_to_context(context_.get(), stream.codecpar) < 0) throw std::bad_alloc();
  context_->pkt_timebase = stream.time_base;
}

const AVCodec* Decoder::Codec() const {
  if (!context_) return nullptr;
  // After Open the context names its codec; before it, the default decoder for the id is returned.
  return context_->codec != nullptr ? context_->codec : avcodec_find_decoder(context_->codec_id);
}

int Decoder::Open(int threads, AVDictionary** options) {
  const AVCodec* codec = Codec();
  if (codec == nullptr) return AVERROR_DECODER_NOT_FOUND;
  context_->thread_count = threads;
  const int opened = avcodec_open2(context_.get(), codec, options);
  // A failed open leaves open_ false, so Flush does nothing.
  open_ = opened >= 0;
  return opened;
}

void Decoder::Close() {
  // Resetting frees the codec state and threads with the context, and Context() then returns null.
  context_.reset();
  open_ = false;
}

int Decoder::Send(const AVPacket* packet) {
  return avcodec_send_packet(context_.get(), packet);
}

int Decoder::Receive(AVFrame* frame) {
  return avcodec_receive_frame(context_.get(), frame);
}

void Decoder::Flush() {
  if (open_) avcodec_flush_buffers(context_.get());
}

int Decoder::DecodeSubtitle(const AVPacket& packet, AVSubtitle& subtitle, bool& got) {
  int gotSubtitle = 0;
  const int result =
      avcodec_decode_subtitle2(context_.get(), &subtitle, &gotSubtitle, const_cast<AVPacket*>(&packet));
  // got is true only when the call succeeded and a subtitle came out; the raw result still carries
  // any error.
  got = result >= 0 && gotSubtitle != 0;
  return result;
}

}  // namespace quorbel::media
