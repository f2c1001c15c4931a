/*
 * Wraps one stream's encoding context from an unopened allocation through Open, frames in and
 * packets out, to Close, which the destructor also calls. The libsvtav1 encoder waits for ever
 * when its stream ends before any picture. For it, Send ends such a stream with a zeroed picture,
 * Receive drops the resulting packets, and Close ends an opened, undrained stream first.
 */
#include "media/encoder.h"

#include <cstring>
#include <new>

namespace quorbel::media {

namespace {

bool NeedsPictureBeforeEnd(const AVCodecContext* context) {
  // Matched by codec name, so only that encoder takes the blank-picture ending.
  return context != nullptr && context->codec != nullptr &&
         std::strcmp(context->codec->name, "libsvtav1") == 0;
}

}  // namespace

Encoder::Encoder(const AVCodec* codec, AVMediaType type, AVCodecID id)
    : context_(avcodec_alloc_context3(codec)) {
  if (!context_) throw std::bad_alloc();
  context_->codec_type = type;
  context_->codec_id = id;
}

Encoder::~Encoder() {
  Close();
}

const AVCodec* Encoder::Codec() const {
  if (!context_) return nullptr;
  return context_->codec != nullptr ? context_->codec : avcodec_find_encoder(context_->codec_id);
}

void Encoder::SetPassStatistics(AvStringPtr text) {
  passStatistics_ = std::move(text);
  // The codec reads stats_in as a plain pointer; passStatistics_ keeps the text alive as long as
  // the context.
  context_->stats_in = passStatistics_.get();
}

int Encoder::Open(int threads, AVDictionary** options) {
  const AVCodec* codec = Codec();
  if (codec == nullptr) return AVERROR_ENCODER_NOT_FOUND;
  context_->thread_count = threads;
  const int opened = avcodec_open2(context_.get(), codec, options);
  open_ = opened >= 0;
  return opened;
}

int Encoder::DescribeStream(AVStream& stream) const {
  const int copied = avcodec_parameters_from_context(stream.codecpar, context_.get());
  if (copied < 0) return copied;
  for (int i = 0; i < context_->nb_coded_side_data; ++i) {
    const AVPacketSideData& data = context_->coded_side_data[i];
    // Each coded side-data item is copied into a new buffer that the stream owns.
    uint8_t* copy = av_stream_new_side_data(&stream, data.type, data.size);
    if (copy == nullptr) return AVERROR(ENOMEM);
    std::memcpy(copy, data.data, data.size);
  }
  stream.time_base = context_->time_base;
  return 0;
}

void Encoder::Close() {
  // Settling happens while the context still exists, because that encoder would also wait for ever
  // in its close.
  SettleBeforeClose();
  // The statistics text is the encoder's to free, not the codec's.
  if (context_) context_->stats_in = nullptr;
  context_.reset();
  passStatistics_.reset();
  open_ = false;
}

int Encoder::Send(const AVFrame* frame) {
  if (frame == nullptr) {
    // A second end of stream returns 0 without reaching the codec.
    if (drained_) return 0;
    drained_ = true;
    // No picture came before the end: a blank picture and the end go in instead.
    if (!sentFrame_ && NeedsPictureBeforeEnd(context_.get())) return EndWithBlankPicture();
  }
  sentFrame_ = sentFrame_ || frame != nullptr;
  return avcodec_send_frame(context_.get(), frame);
}

int Encoder::Receive(AVPacket* packet) {
  if (!discardPackets_) return avcodec_receive_packet(context_.get(), packet);
  int received = 0;
  while ((received = avcodec_receive_packet(context_.get(), packet)) >= 0) av_packet_unref(packet);
  return received == AVERROR(EAGAIN) ? AVERROR_EOF : received;
}

int Encoder::EndWithBlankPicture() {
  const FramePtr blank(av_frame_alloc());
  if (!blank) return AVERROR(ENOMEM);
  blank->width = context_->width;
  blank->height = context_->height;
  blank->format = context_->pix_fmt;
  blank->pts = 0;
  int result = av_frame_get_buffer(blank.get(), 0);
  if (result < 0) return result;
  // Each allocated buffer is zeroed; the planes stop at the first unset buffer.
  for (int plane = 0; plane < AV_NUM_DATA_POINTERS && blank->buf[plane] != nullptr; ++plane) {
    std::memset(blank->buf[plane]->data, 0, blank->buf[plane]->size);
  }
  // Set before sending, so Receive drops whatever the blank picture produces.
  discardPackets_ = true;
  result = avcodec_send_frame(context_.get(), blank.get());
  if (result < 0) return result;
  sentFrame_ = true;
  return avcodec_send_frame(context_.get(), nullptr);
}

void Encoder::SettleBeforeClose() {
  // Only an opened, undrained encoder of that kind needs an end here.
  if (!open_ || drained_ || !NeedsPictureBeforeEnd(context_.get())) return;
  // A run that ends early (failed, abandoned) leaves it undrained; what it still holds is dropped.
  discardPackets_ = true;
  if (Send(nullptr) < 0) return;
  const PacketPtr packet(av_packet_alloc());
  // A single Receive in discard mode keeps pulling until the end or an error.
  if (packet) Receive(packet.get());
}

int Encoder::EncodeSubtitle(uint8_t* buffer, int sizeBytes, const AVSubtitle& subtitle) {
  return avcodec_encode_subtitle(context_.get(), buffer, sizeBytes, &subtitle);
}

}  // namespace quorbel::media
