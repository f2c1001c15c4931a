#include "media/encoder.h"

#include <cstring>
#include <new>
#include <string_view>

namespace quorbel::media {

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
    uint8_t* copy = av_stream_new_side_data(&stream, data.type, data.size);
    if (copy == nullptr) return AVERROR(ENOMEM);
    std::memcpy(copy, data.data, data.size);
  }
  stream.time_base = context_->time_base;
  return 0;
}

bool Encoder::NeedsAPictureToEnd() const {
  return open_ && !sentAPicture_ && context_->codec != nullptr &&
         std::string_view(context_->codec->name) == "libsvtav1";
}

void Encoder::EndWithABlankPicture() {
  FramePtr picture(av_frame_alloc());
  if (!picture) return;
  picture->width = context_->width;
  picture->height = context_->height;
  picture->format = context_->pix_fmt;
  if (av_frame_get_buffer(picture.get(), 0) < 0) return;
  for (int plane = 0; plane < AV_NUM_DATA_POINTERS && picture->buf[plane] != nullptr; ++plane) {
    std::memset(picture->buf[plane]->data, 0, picture->buf[plane]->size);
  }
  picture->pts = 0;
  if (avcodec_send_frame(context_.get(), picture.get()) < 0) return;
  sentAPicture_ = true;
  if (avcodec_send_frame(context_.get(), nullptr) < 0) return;
  PacketPtr packet(av_packet_alloc());
  while (packet && avcodec_receive_packet(context_.get(), packet.get()) >= 0) av_packet_unref(packet.get());
}

void Encoder::Close() {
  // A job stopped, or failed, before its first picture closes such an encoder too.
  if (context_ && NeedsAPictureToEnd()) EndWithABlankPicture();
  // The statistics text is the encoder's to free, not the codec's.
  if (context_) context_->stats_in = nullptr;
  context_.reset();
  passStatistics_.reset();
  open_ = false;
}

int Encoder::Send(const AVFrame* frame) {
  if (frame == nullptr) {
    if (drained_) return 0;
    drained_ = true;
    // Nothing to drain; Close gives the encoder the picture it needs to end.
    if (NeedsAPictureToEnd()) return 0;
  }
  const int sent = avcodec_send_frame(context_.get(), frame);
  if (frame != nullptr && sent >= 0) sentAPicture_ = true;
  return sent;
}

int Encoder::Receive(AVPacket* packet) {
  if (drained_ && NeedsAPictureToEnd()) return AVERROR_EOF;
  return avcodec_receive_packet(context_.get(), packet);
}

int Encoder::EncodeSubtitle(uint8_t* buffer, int sizeBytes, const AVSubtitle& subtitle) {
  return avcodec_encode_subtitle(context_.get(), buffer, sizeBytes, &subtitle);
}

}  // namespace quorbel::media
