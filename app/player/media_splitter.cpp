/*
 * Opens a file through an upstream IAsyncReader and feeds its main video and audio streams to
 * downstream filters. Open wraps the reader in a ByteReader that serves the libraries' read and
 * seek callbacks, opens an InputSession over it and makes one queued output pin per chosen stream.
 * Pause from stopped, and Seek while active, call StartReading, which positions the demuxer and
 * starts a thread running ReadPackets. StopReading, called by Stop, Seek and the destructor, sets
 * stopping_, cancels each pin's budget and joins the thread, so the session is read by one thread
 * at a time.
 */
#include "media_splitter.h"

#include <algorithm>

#include "dshow/reference_clock.h"
#include "library_sample.h"
#include "media_types.h"

namespace quorbel::player {

namespace {

constexpr int kByteReaderBufferSize = 64 * 1024;
// Each output gets a SampleBudget of this many packets in StartReading; ReadPackets takes a place
// before each delivery, and each sample returns its place when it is destroyed.
constexpr int kVideoPacketsInFlight = 64;
constexpr int kAudioPacketsInFlight = 256;
constexpr AVRational kHundredNanoseconds = {1, 10'000'000};

// The context's current buffer is freed, not the one given to avio_alloc_context, since the
// libraries may replace it while reading.
struct AvioContextDeleter {
  void operator()(AVIOContext* context) const {
    if (context == nullptr) return;
    av_freep(&context->buffer);
    avio_context_free(&context);
  }
};

bool Decodable(const AVStream& stream) {
  return avcodec_find_decoder(stream.codecpar->codec_id) != nullptr;
}

// The main video stream: the largest picture that is not a cover image; -1 when none.
int MainVideoStream(AVFormatContext& context) {
  // The area starts at -1 so a stream whose size is still 0 can be chosen. With 1920x1080 and
  // 640x480 streams the first wins; on equal areas the earlier index stays, since the test is
  // strict.
  int chosen = -1;
  int64_t largest = -1;
  for (unsigned i = 0; i < context.nb_streams; ++i) {
    const AVStream& stream = *context.streams[i];
    if (stream.codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
    if ((stream.disposition & AV_DISPOSITION_ATTACHED_PIC) != 0 || !Decodable(stream)) continue;
    const int64_t area = static_cast<int64_t>(stream.codecpar->width) * stream.codecpar->height;
    if (area > largest) {
      largest = area;
      chosen = static_cast<int>(i);
    }
  }
  return chosen;
}

}  // namespace

// The libraries read the file through the upstream pin's IAsyncReader.
struct CMediaSplitter::ByteReader {
  explicit ByteReader(IAsyncReader* source) : reader(source) {
    LONGLONG available = 0;
    // When the length is unknown, total stays 0 and the first Read returns end of file.
    if (FAILED(reader->Length(&total, &available))) total = 0;
  }

  // With total 100, position 90 and size 64, it reads 10 bytes and moves to 100; the next call
  // returns AVERROR_EOF.
  static int Read(void* opaque, uint8_t* buffer, int size) {
    auto* self = static_cast<ByteReader*>(opaque);
    const int64_t left = self->total - self->position;
    if (left <= 0) return AVERROR_EOF;
    const LONG length = static_cast<LONG>(std::min<int64_t>(size, left));
    if (FAILED(self->reader->SyncRead(self->position, length, buffer))) return AVERROR(EIO);
    self->position += length;
    return length;
  }

  static int64_t Seek(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<ByteReader*>(opaque);
    // AVSEEK_FORCE is masked off; AVSEEK_SIZE reports the length and leaves the position as it is.
    switch (whence & ~AVSEEK_FORCE) {
      case AVSEEK_SIZE:
        return self->total;
      case SEEK_SET:
        break;
      case SEEK_CUR:
        offset += self->position;
        break;
      case SEEK_END:
        offset += self->total;
        break;
      default:
        return AVERROR(EINVAL);
    }
    // A position past the end is accepted; Read then reports end of file.
    if (offset < 0) return AVERROR(EINVAL);
    self->position = offset;
    return offset;
  }

  IAsyncReader* const reader;  // the filter holds the reference
  LONGLONG total = 0;
  int64_t position = 0;
  std::unique_ptr<AVIOContext, AvioContextDeleter> context;
};

CSplitterInputPin::CSplitterInputPin(CMediaSplitter* splitter, CCritSec* lock)
    : CBasePin(u"Input", splitter, lock, nullptr, PINDIR_INPUT), splitter_(splitter) {}

HRESULT CSplitterInputPin::CheckMediaType(const CMediaType* type) {
  return type->majortype == MEDIATYPE_Stream ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CSplitterInputPin::CompleteConnect(IPin* receivePin) {
  const HRESULT hr = CBasePin::CompleteConnect(receivePin);
  if (FAILED(hr)) return hr;
  ComPtr<IAsyncReader> source;
  if (FAILED(receivePin->QueryInterface(IID_IAsyncReader, source.ReceiveVoid())) || !source) {
    return E_NOINTERFACE;
  }
  return splitter_->Open(source.Get());
}

HRESULT CSplitterInputPin::BreakConnect() {
  splitter_->Close();
  return CBasePin::BreakConnect();
}

CMediaSplitter::CMediaSplitter()
    : CBaseFilter(u"Media Splitter", nullptr, &filterLock_, CLSID_MediaSplitter),
      input_(this, &filterLock_) {}

// The reading thread uses the session, so it is joined before Close frees the session and the byte
// reader.
CMediaSplitter::~CMediaSplitter() {
  StopReading();
  Close();
}

int CMediaSplitter::GetPinCount() {
  return 1 + static_cast<int>(outputs_.size());
}

CBasePin* CMediaSplitter::GetPin(int index) {
  if (index == 0) return &input_;
  // Index 0 is the input; index i from 1 to the number of outputs is outputs_[i - 1].
  if (index < 0 || index > static_cast<int>(outputs_.size())) return nullptr;
  return outputs_[static_cast<std::size_t>(index - 1)].pin.get();
}

HRESULT CMediaSplitter::Open(IAsyncReader* reader) {
  const CAutoLock lock(filterLock_);
  // Close leaves outputs_ in place, so once pins have been made, every later Open fails.
  if (session_.IsOpen() || !outputs_.empty()) return E_UNEXPECTED;
  auto bytes = std::make_unique<ByteReader>(reader);
  auto* buffer = static_cast<uint8_t*>(av_malloc(kByteReaderBufferSize));
  if (buffer == nullptr) return E_OUTOFMEMORY;
  // Read-only context (write flag 0) whose opaque pointer is the heap-held ByteReader, so moving
  // bytes into bytes_ later keeps the pointer valid.
  bytes->context.reset(avio_alloc_context(buffer, kByteReaderBufferSize, 0, bytes.get(), &ByteReader::Read,
                                          nullptr, &ByteReader::Seek));
  if (!bytes->context) {
    // No context owns the buffer yet, so it is freed here.
    av_free(buffer);
    return E_OUTOFMEMORY;
  }
  FormatContextPtr prepared(avformat_alloc_context());
  if (!prepared) return E_OUTOFMEMORY;
  prepared->pb = bytes->context.get();
  // With the custom-I/O flag, closing the format context leaves pb alone, and bytes_ frees it.
  prepared->flags |= AVFMT_FLAG_CUSTOM_IO;

  media::InputSession session;
  // The callback passed to the session reports stopping_. On any early return below, the local
  // session and bytes are dropped and the filter's state is unchanged.
  if (session.Open(
          "", nullptr, nullptr, [this] { return stopping_.load(); }, std::move(prepared)) < 0 ||
      session.FindStreamInfo() < 0) {
    return VFW_E_UNKNOWN_FILE_TYPE;
  }
  AVFormatContext& context = *session.Context();
  const int video = MainVideoStream(context);
  // The audio stream is chosen in relation to the video stream when there is one; a negative
  // result means none was found.
  int audio = av_find_best_stream(&context, AVMEDIA_TYPE_AUDIO, -1, video, nullptr, 0);
  if (audio >= 0 && !Decodable(*context.streams[audio])) audio = -1;
  if (video < 0 && audio < 0) return VFW_E_UNKNOWN_FILE_TYPE;

  // A start_time of 1,500,000 in AV_TIME_BASE units (1.5 s) gives an offset of 15,000,000.
  startOffset_ = context.start_time != AV_NOPTS_VALUE
                     ? av_rescale_q(context.start_time, AV_TIME_BASE_Q, kHundredNanoseconds)
                     : 0;
  // A start the rescaling could not hold counts as none.
  if (startOffset_ == AV_NOPTS_VALUE) startOffset_ = 0;
  // An unknown or zero duration is recorded as 0.
  RecordDuration(context.duration > 0 ? av_rescale_q(context.duration, AV_TIME_BASE_Q, kHundredNanoseconds)
                                      : 0);
  // Video comes first, so when both streams exist the video pin is pin 1 and the audio pin is pin
  // 2.
  for (const int index : {video, audio}) {
    if (index < 0) continue;
    const bool isVideo = index == video;
    const CMediaType type = DescribeCodec(isVideo ? MEDIATYPE_Video : MEDIATYPE_Audio,
                                          MEDIASUBTYPE_LibraryPackets, *context.streams[index]->codecpar);
    Output output;
    output.pin = std::make_unique<CQueuedOutputPin>(this, this, &filterLock_, isVideo ? u"Video" : u"Audio",
                                                    type, QueueShape{}, nullptr);
    output.streamIndex = index;
    outputs_.push_back(std::move(output));
  }
  // The filter's state is set only after every step above has succeeded.
  reader_ = ComPtr<IAsyncReader>(reader);
  readSinceOpen_ = false;
  bytes_ = std::move(bytes);
  session_ = std::move(session);
  return S_OK;
}

void CMediaSplitter::Close() {
  const CAutoLock lock(filterLock_);
  session_.Close();
  bytes_.reset();
  reader_ = nullptr;
}

HRESULT CMediaSplitter::Pause() {
  const CAutoLock lock(filterLock_);
  // Only the move out of stopped starts a thread; Pause from running keeps the thread that is
  // already running.
  const bool starting = state_ == State_Stopped;
  const HRESULT hr = CBaseFilter::Pause();
  if (FAILED(hr) || !starting || !session_.IsOpen()) return hr;
  const HRESULT started = StartReading();
  return FAILED(started) ? started : hr;
}

HRESULT CMediaSplitter::Stop() {
  const CAutoLock lock(filterLock_);
  StopReading();
  return CBaseFilter::Stop();
}

HRESULT CMediaSplitter::Seek(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  const CAutoLock lock(filterLock_);
  const bool active = state_ != State_Stopped && session_.IsOpen();
  if (active) {
    // Downstream first lets go of what it holds, which frees a reading thread waiting for room.
    for (Output& output : outputs_) output.pin->DeliverBeginFlush();
    StopReading();
    for (Output& output : outputs_) output.pin->DeliverEndFlush();
  }
  // A negative start is clamped to 0.
  RecordSegment(std::max<REFERENCE_TIME>(0, start), stop, rate);
  return active ? StartReading() : S_OK;
}

HRESULT CMediaSplitter::StartReading() {
  for (Output& output : outputs_) {
    const int limit =
        output.pin->StreamType().majortype == MEDIATYPE_Video ? kVideoPacketsInFlight : kAudioPacketsInFlight;
    // New budgets each time, since StopReading cancelled the old ones.
    output.budget = std::make_shared<SampleBudget>(limit);
    output.passedStop = false;
  }
  // The key frame at or before the start, on the container's timeline. A later start the
  // demuxer cannot reach ends the streams at once; the file's beginning needs no seek the
  // first time, which keeps files that cannot seek playable.
  const REFERENCE_TIME start = StartPosition();
  bool atEnd = false;
  // A start of 5 s (50,000,000) with a 15,000,000 offset seeks to 6,500,000 µs. Reaching 0 after
  // an earlier read also needs a seek, but only a failed seek past 0 ends the streams.
  if (start > 0 || readSinceOpen_) {
    const int64_t target =
        av_rescale_q(SaturatingAdd(start, startOffset_), kHundredNanoseconds, AV_TIME_BASE_Q);
    atEnd = session_.Seek(target) < 0 && start > 0;
  }
  readSinceOpen_ = true;
  stopping_.store(false);
  try {
    // atEnd is copied into the thread; ReadPackets then sends end of stream at once.
    thread_ = std::thread([this, atEnd] { ReadPackets(atEnd); });
  } catch (const std::system_error&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

void CMediaSplitter::StopReading() {
  stopping_.store(true);
  for (Output& output : outputs_) {
    // Cancelling the budgets wakes a thread that is waiting for room, so the join below can
    // finish.
    if (output.budget) output.budget->Cancel();
  }
  if (thread_.joinable()) thread_.join();
}

void CMediaSplitter::ReadPackets(bool atEnd) {
  // Only this thread reads the session while it runs; Stop and Seek join it before anything
  // changes.
  const REFERENCE_TIME startPosition = StartPosition();
  const double rate = Rate();
  PacketPtr packet = MakePacket();
  while (!atEnd && !stopping_.load() && packet) {
    const int read = session_.ReadPacket(packet.get());
    // EAGAIN means no packet yet, so the read is retried.
    if (read == AVERROR(EAGAIN)) continue;
    if (read < 0) break;
    const auto found = std::find_if(outputs_.begin(), outputs_.end(), [&](const Output& output) {
      return output.streamIndex == packet->stream_index && output.pin->IsConnected();
    });
    // Packets of streams with no connected pin are dropped.
    if (found == outputs_.end()) {
      av_packet_unref(packet.get());
      continue;
    }
    const AVRational timeBase = session_.Stream(packet->stream_index)->time_base;
    const int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    // The position on the file's timeline, 100 ns.
    auto position = [&](int64_t value) {
      // With time_base 1/90000 and a pts of 180,000, this gives 20,000,000 minus startOffset_.
      return av_rescale_q(value, timeBase, kHundredNanoseconds) - startOffset_;
    };
    auto toStreamTime = [&](int64_t value) {
      if (value == AV_NOPTS_VALUE) return value;
      // A position of 30,000,000, a start of 20,000,000 and a rate of 2 give 5,000,000. Packets
      // before the start come out negative.
      const double fromStart = static_cast<double>(position(value) - startPosition) / rate;
      return static_cast<int64_t>(fromStart);
    };
    const REFERENCE_TIME stop = StopPosition();
    // Only this packet's stream is marked as past the stop. Reading goes on until every connected
    // output has passed it, and then the streams end normally.
    if (stop >= 0 && time != AV_NOPTS_VALUE && position(time) >= stop) {
      found->passedStop = true;
      av_packet_unref(packet.get());
      const bool allPassed = std::all_of(outputs_.begin(), outputs_.end(), [](const Output& output) {
        return output.passedStop || !output.pin->IsConnected();
      });
      if (allPassed) break;
      continue;
    }
    packet->pts = toStreamTime(packet->pts);
    packet->dts = toStreamTime(packet->dts);
    // The duration is rescaled to 100 ns and divided by the rate, like the times.
    packet->duration = static_cast<int64_t>(
        static_cast<double>(av_rescale_q(packet->duration, timeBase, kHundredNanoseconds)) / rate);
    packet->time_base = kHundredNanoseconds;

    // A failed Take ends reading. End of stream then follows only if no stop was requested.
    if (!found->budget->Take()) break;
    PacketPtr delivered = std::move(packet);
    // The sample now owns the delivered packet, so the next read needs a fresh one.
    packet = MakePacket();
    auto* sample = new CLibrarySample(std::move(delivered), found->budget);
    // The sample's times come from the packet's stream-time pts, else its dts; the end is set only
    // for a positive duration.
    if (time != AV_NOPTS_VALUE) {
      REFERENCE_TIME start =
          sample->Packet()->pts != AV_NOPTS_VALUE ? sample->Packet()->pts : sample->Packet()->dts;
      REFERENCE_TIME end = SaturatingAdd(start, sample->Packet()->duration);
      sample->SetTime(&start, sample->Packet()->duration > 0 ? &end : nullptr);
    }
    found->pin->Deliver(sample);
    // The sample's first reference belongs to this thread; downstream keeps its own.
    sample->Release();
  }
  // After a stop request, no end of stream is sent; Seek and Stop handle the pins themselves.
  if (stopping_.load()) return;
  for (Output& output : outputs_) output.pin->DeliverEndOfStream();
}

}  // namespace quorbel::player
