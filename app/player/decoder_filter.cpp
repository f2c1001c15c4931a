#include "decoder_filter.h"

#include <cstring>

#include "dshow/reference_clock.h"
#include "library_sample.h"
#include "media_types.h"

namespace quorbel::player {

namespace {

constexpr AVRational kHundredNanoseconds = {1, 10'000'000};

// The packet of a sample: the splitter's own by reference, else a copy of the bytes with the
// sample's time and key flag. A splitter's samples come in decoding order with the container's
// times, which follow that order (ASF stores them so): for a codec that shows pictures in
// another order (B-frames) the time is only the decoding time, and the decoder gives each
// picture its time as it puts it out, as for the libraries' own demuxer's packets.
PacketPtr PacketOf(IMediaSample* sample, bool reorderingCodec) {
  PacketPtr packet = MakePacket();
  if (!packet) return packet;
  ComPtr<ILibrarySample> library;
  sample->QueryInterface(IID_ILibrarySample, library.ReceiveVoid());
  if (library && library->Packet() != nullptr) {
    if (av_packet_ref(packet.get(), library->Packet()) < 0) packet.reset();
    return packet;
  }
  BYTE* data = nullptr;
  const LONG length = sample->GetActualDataLength();
  if (FAILED(sample->GetPointer(&data)) || data == nullptr || length <= 0 ||
      av_new_packet(packet.get(), length) < 0) {
    packet.reset();
    return packet;
  }
  std::memcpy(packet->data, data, static_cast<std::size_t>(length));
  REFERENCE_TIME start = 0;
  REFERENCE_TIME end = 0;
  const HRESULT timed = sample->GetTime(&start, &end);
  packet->dts = SUCCEEDED(timed) ? start : AV_NOPTS_VALUE;
  packet->pts = reorderingCodec ? AV_NOPTS_VALUE : packet->dts;
  int64_t duration = 0;
  if (timed != S_OK || end < start || __builtin_sub_overflow(end, start, &duration)) duration = 0;
  packet->duration = duration;
  packet->time_base = kHundredNanoseconds;
  if (sample->IsSyncPoint() == S_OK) packet->flags |= AV_PKT_FLAG_KEY;
  return packet;
}

// How long a frame lasts (100 ns; 0 when unknown): sound its samples at its rate, else its
// packet's duration, else the distance from the frame before.
int64_t LengthOf(const AVFrame& frame, int64_t start, int64_t previousStart) {
  if (frame.nb_samples > 0 && frame.sample_rate > 0)
    return av_rescale(frame.nb_samples, kHundredNanoseconds.den, frame.sample_rate);
  if (frame.pkt_duration > 0) return frame.pkt_duration;
  int64_t distance = 0;
  if (previousStart == AV_NOPTS_VALUE || __builtin_sub_overflow(start, previousStart, &distance)) return 0;
  return distance;
}

}  // namespace

CDecoderInputPin::CDecoderInputPin(CDecoderFilter* decoder, CCritSec* lock)
    : CBaseInputPin(u"In", decoder, lock, nullptr), decoder_(decoder) {}

HRESULT CDecoderInputPin::CheckMediaType(const CMediaType* type) {
  if (type->majortype != (decoder_->IsVideo() ? MEDIATYPE_Video : MEDIATYPE_Audio))
    return VFW_E_TYPE_NOT_ACCEPTED;
  if (type->subtype == MEDIASUBTYPE_DecodedFrames) return VFW_E_TYPE_NOT_ACCEPTED;
  AVCodecParameters* parameters = avcodec_parameters_alloc();
  if (parameters == nullptr) return E_OUTOFMEMORY;
  const bool known =
      CodecParametersOf(*type, *parameters) && avcodec_find_decoder(parameters->codec_id) != nullptr;
  avcodec_parameters_free(&parameters);
  return known ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CDecoderInputPin::CompleteConnect(IPin* receivePin) {
  const HRESULT hr = CBaseInputPin::CompleteConnect(receivePin);
  if (FAILED(hr)) return hr;
  return decoder_->OpenDecoder(CurrentMediaType());
}

HRESULT CDecoderInputPin::BreakConnect() {
  decoder_->CloseDecoder();
  return CBaseInputPin::BreakConnect();
}

HRESULT CDecoderInputPin::Receive(IMediaSample* sample) {
  const HRESULT hr = CBaseInputPin::Receive(sample);
  if (hr != S_OK) return hr;
  const PacketPtr packet = PacketOf(sample, decoder_->reorderingCodec_);
  if (packet) decoder_->Decode(packet.get());
  return S_OK;
}

HRESULT CDecoderInputPin::EndOfStream() {
  if (IsStopped() || IsFlushing()) return S_OK;
  decoder_->Decode(nullptr);
  decoder_->trim_.Finish(decoder_->ready_);
  decoder_->DeliverReady();
  return decoder_->output_.DeliverEndOfStream();
}

HRESULT CDecoderInputPin::BeginFlush() {
  CBaseInputPin::BeginFlush();
  return decoder_->output_.DeliverBeginFlush();
}

HRESULT CDecoderInputPin::EndFlush() {
  if (decoder_->decoder_ != nullptr) decoder_->decoder_->Flush();
  decoder_->ForgetLastFrame();
  decoder_->trim_.Reset();
  CBaseInputPin::EndFlush();
  return decoder_->output_.DeliverEndFlush();
}

HRESULT CDecoderInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  CBaseInputPin::NewSegment(start, stop, rate);
  return decoder_->output_.DeliverNewSegment(start, stop, rate);
}

CDecoderOutputPin::CDecoderOutputPin(CDecoderFilter* decoder, CCritSec* lock)
    : CBaseOutputPin(u"Out", decoder, lock, nullptr), decoder_(decoder) {}

HRESULT CDecoderOutputPin::CheckMediaType(const CMediaType* type) {
  return type->majortype == (decoder_->IsVideo() ? MEDIATYPE_Video : MEDIATYPE_Audio) &&
                 type->subtype == MEDIASUBTYPE_DecodedFrames && decoder_->decoder_ != nullptr
             ? S_OK
             : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CDecoderOutputPin::GetMediaType(int position, CMediaType* type) {
  if (position != 0 || decoder_->decoder_ == nullptr) return VFW_S_NO_MORE_ITEMS;
  *type = DescribeCodec(decoder_->IsVideo() ? MEDIATYPE_Video : MEDIATYPE_Audio, MEDIASUBTYPE_DecodedFrames,
                        *decoder_->stream_.Stream(0)->codecpar);
  return S_OK;
}

HRESULT CDecoderOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* properties) {
  // Frames travel by reference; the allocator only satisfies the connection.
  properties->cBuffers = 1;
  properties->cbBuffer = 1;
  ALLOCATOR_PROPERTIES actual{};
  return allocator->SetProperties(properties, &actual);
}

CDecoderFilter::CDecoderFilter(bool video, int threads)
    : CBaseFilter(video ? u"Video Decoder" : u"Audio Decoder", nullptr, &filterLock_,
                  video ? CLSID_VideoDecoder : CLSID_AudioDecoder),
      video_(video),
      threads_(threads),
      input_(this, &filterLock_),
      output_(this, &filterLock_) {}

CBasePin* CDecoderFilter::GetPin(int index) {
  if (index == 0) return &input_;
  return index == 1 ? &output_ : nullptr;
}

HRESULT CDecoderFilter::OpenDecoder(const AM_MEDIA_TYPE& type) {
  const CAutoLock lock(filterLock_);
  CloseDecoder();
  InputFormatContextPtr context(avformat_alloc_context());
  if (!context) return E_OUTOFMEMORY;
  AVStream* stream = avformat_new_stream(context.get(), nullptr);
  if (stream == nullptr || !CodecParametersOf(type, *stream->codecpar)) return VFW_E_TYPE_NOT_ACCEPTED;
  stream->time_base = kHundredNanoseconds;
  const AVCodecDescriptor* descriptor = avcodec_descriptor_get(stream->codecpar->codec_id);
  reorderingCodec_ = descriptor != nullptr && (descriptor->props & AV_CODEC_PROP_REORDER) != 0;
  ForgetLastFrame();
  frame_ = MakeFrame();
  if (!frame_) return E_OUTOFMEMORY;
  stream_.Adopt(std::move(context));
  try {
    media::Decoder& decoder = stream_.DecoderOf(0);
    // Audio is cheap enough for one thread.
    if (decoder.Open(video_ ? threads_ : 1) < 0) {
      stream_.Close();
      return VFW_E_TYPE_NOT_ACCEPTED;
    }
    decoder_ = &decoder;
  } catch (const std::bad_alloc&) {
    stream_.Close();
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

void CDecoderFilter::CloseDecoder() {
  const CAutoLock lock(filterLock_);
  decoder_ = nullptr;
  stream_.Close();
}

void CDecoderFilter::Decode(const AVPacket* packet) {
  if (decoder_ == nullptr) return;
  // A decoder that holds frames refuses the packet (EAGAIN) until they are taken: take them,
  // then send it once more.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int sent = decoder_->Send(packet);
    int received = 0;
    while ((received = decoder_->Receive(frame_.get())) >= 0) {
      if (!DeliverFrame()) return;
    }
    if (sent != AVERROR(EAGAIN) || received != AVERROR(EAGAIN)) return;
  }
}

void CDecoderFilter::ForgetLastFrame() {
  lastStart_ = AV_NOPTS_VALUE;
  lastLength_ = 0;
}

void CDecoderFilter::TimeUntimedFrame(AVFrame& frame) {
  int64_t& start = frame.best_effort_timestamp;
  // A frame the decoder gives without a time (the picture a reordering decoder holds until it
  // is drained, a block of sound the decoder did not match to a packet) follows the one before.
  if (start == AV_NOPTS_VALUE && lastStart_ != AV_NOPTS_VALUE && lastLength_ > 0)
    start = SaturatingAdd(lastStart_, lastLength_);
  if (start != AV_NOPTS_VALUE) {
    lastLength_ = LengthOf(frame, start, lastStart_);
    lastStart_ = start;
  }
}

bool CDecoderFilter::DeliverFrame() {
  FramePtr decoded = MakeFrame();
  if (!decoded) return false;
  av_frame_move_ref(decoded.get(), frame_.get());
  TimeUntimedFrame(*decoded);
  trim_.Take(std::move(decoded), ready_);
  return DeliverReady();
}

bool CDecoderFilter::DeliverReady() {
  bool taken = true;
  for (FramePtr& delivered : ready_) {
    if (taken) taken = DeliverOne(std::move(delivered));
  }
  ready_.clear();
  return taken;
}

bool CDecoderFilter::DeliverOne(FramePtr delivered) {
  const int64_t start = delivered->best_effort_timestamp;
  const int64_t duration = delivered->pkt_duration;
  auto* sample = new CLibrarySample(std::move(delivered));
  if (start != AV_NOPTS_VALUE) {
    REFERENCE_TIME begin = start;
    REFERENCE_TIME end = SaturatingAdd(start, duration);
    sample->SetTime(&begin, duration > 0 ? &end : nullptr);
  }
  const HRESULT hr = output_.Deliver(sample);
  sample->Release();
  // Downstream stopped or flushes: the frames still held are of no use.
  return hr == S_OK;
}

}  // namespace quorbel::player
