/*
 * Implements the parser filter. It opens a file through an IAsyncReader into a Windows Media
 * reader, makes one queued output pin per selected stream, and starts and stops the reader as the
 * filter pauses and stops. Each reader request (open, stop, close) goes through Handshake.
 * Handshake arms the awaited status under statusLock_, makes the call, then waits on statusEvent_
 * until OnStatus completes it or the time limit passes. Output pins live in streamMap_, which is
 * ordered by stream number and guarded by pinsMutex_. filterLock_ serializes opening, closing,
 * pausing and stopping.
 */
#include "filter/wmv_parser_filter.h"

#include <cstring>
#include <new>
#include <string>

#include "filter/ids.h"
#include "filter/timing.h"

namespace quorbel::wmvparser {

using namespace wmsdk;

namespace {

// The stream's media type as the reader describes it, copied field by field with its format
// block; E_UNEXPECTED when the description does not hold together.
HRESULT ReadMediaType(IWMMediaProps* props, CMediaType& type) {
  // The first call, with no buffer, learns the size; the second fills the buffer.
  DWORD size = 0;
  HRESULT hr = props->GetMediaType(nullptr, &size);
  if (FAILED(hr)) return hr;
  if (size < sizeof(WM_MEDIA_TYPE)) return E_UNEXPECTED;
  // Aligned for the record's pointers.
  std::vector<uint64_t> storage((size + sizeof(uint64_t) - 1) / sizeof(uint64_t));
  auto* record = reinterpret_cast<WM_MEDIA_TYPE*>(storage.data());
  hr = props->GetMediaType(record, &size);
  if (FAILED(hr)) return hr;
  const auto* begin = reinterpret_cast<const BYTE*>(storage.data());
  const BYTE* format = record->pbFormat;
  // The format block must lie after the fixed record and inside the returned bytes. With size 120
  // and the format starting 20 bytes before the end, a cbFormat of 24 is refused. The end is
  // compared before the subtraction, so the subtraction never goes below zero.
  if (record->cbFormat > 0 && (format < begin + sizeof(WM_MEDIA_TYPE) || format > begin + size ||
                               record->cbFormat > begin + size - format)) {
    return E_UNEXPECTED;
  }
  type = CMediaType(record->majortype, record->subtype);
  type.bFixedSizeSamples = record->bFixedSizeSamples;
  type.bTemporalCompression = record->bTemporalCompression;
  type.lSampleSize = record->lSampleSize;
  type.formattype = record->formattype;
  if (!type.SetFormat(record->cbFormat > 0 ? format : nullptr, record->cbFormat)) return E_OUTOFMEMORY;
  return S_OK;
}

std::u16string ReadStreamName(IWMStreamConfig* config) {
  WORD length = 0;
  // The length counts characters. The name is then cut at its first null, so the terminator is not
  // kept.
  if (FAILED(config->GetStreamName(nullptr, &length)) || length == 0) return {};
  std::u16string name(length, u'\0');
  if (FAILED(config->GetStreamName(name.data(), &length))) return {};
  name.resize(std::char_traits<char16_t>::length(name.c_str()));
  return name;
}

}  // namespace

CUnknown* WmvParserFilter::CreateInstance(IUnknown* outer, HRESULT* hr) {
  // A failed allocation shows up as an exception and gives a null result with E_OUTOFMEMORY. On
  // success hr is left untouched.
  try {
    return new WmvParserFilter(outer);
  } catch (const std::exception&) {
    if (hr != nullptr) *hr = E_OUTOFMEMORY;
    return nullptr;
  }
}

WmvParserFilter::WmvParserFilter(IUnknown* outer)
    : CBaseFilter(kWmvParserName, outer, &filterLock_, CLSID_WmvParser),
      inputPin_(std::make_unique<WmvInputPin>(this, &filterLock_, nullptr)) {}

// Output pins hold a reference on the filter and the reader holds it as its callback until
// closed, so by now the file is closed and no output pin is left.
WmvParserFilter::~WmvParserFilter() = default;

HRESULT WmvParserFilter::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  // IWMStatusCallback is answered with the IWMReaderCallback pointer, which derives from it.
  if (iid == IID_IWMReaderCallback || iid == IID_IWMStatusCallback) {
    return GetInterface(static_cast<IWMReaderCallback*>(this), object);
  }
  if (iid == IID_IWMReaderCallbackAdvanced) {
    return GetInterface(static_cast<IWMReaderCallbackAdvanced*>(this), object);
  }
  return CBaseFilter::NonDelegatingQueryInterface(iid, object);
}

int WmvParserFilter::GetPinCount() {
  const std::lock_guard lock(pinsMutex_);
  // The input pin is always counted; the output count changes while a file is opened or closed, so
  // it is read under pinsMutex_.
  return outputPinCount_ + 1;
}

CBasePin* WmvParserFilter::GetPin(int index) {
  if (index == 0) return inputPin_.get();
  const std::lock_guard lock(pinsMutex_);
  if (index < 0 || index > outputPinCount_) return nullptr;
  auto pin = streamMap_.begin();
  // Index 1 maps to the first entry of streamMap_, which is ordered by stream number. With streams
  // 1 and 3, GetPin(2) is stream 3.
  std::advance(pin, index - 1);
  return pin->second.Get();
}

void WmvParserFilter::SetHandshakeLimits(const HandshakeLimits& limits) {
  const CAutoLock lock(filterLock_);
  // The limits are read only when a handshake starts, so they apply to the next open, stop or
  // close.
  limits_ = limits;
}

// Returns a copy of the references, so callers can call into pins without holding pinsMutex_.
std::vector<ComPtr<WmvOutputPin>> WmvParserFilter::OutputPins() const {
  const std::lock_guard lock(pinsMutex_);
  std::vector<ComPtr<WmvOutputPin>> pins;
  pins.reserve(streamMap_.size());
  for (const auto& [number, pin] : streamMap_) pins.push_back(pin);
  return pins;
}

ComPtr<WmvOutputPin> WmvParserFilter::PinOfStream(WORD streamNumber) const {
  const std::lock_guard lock(pinsMutex_);
  const auto found = streamMap_.find(streamNumber);
  return found == streamMap_.end() ? ComPtr<WmvOutputPin>() : found->second;
}

HRESULT WmvParserFilter::Handshake(AwaitedStatus awaited, uint32_t limitMs,
                                   const std::function<HRESULT()>& request) {
  {
    // The status is armed and the event reset before the request, so a status sent while the
    // request is still running is not missed.
    const CAutoLock lock(statusLock_);
    awaitedStatus_ = awaited;
    statusEvent_.Reset();
  }
  const HRESULT requested = request();
  // The wait runs without statusLock_, which OnStatus needs in order to complete the handshake. A
  // failed request is not waited on.
  const bool signalled = SUCCEEDED(requested) && statusEvent_.Wait(limitMs);
  const CAutoLock lock(statusLock_);
  // If the status arrived just after the wait ran out, awaitedStatus_ is already cleared, so its
  // result is returned instead of a timeout.
  if (!signalled && awaitedStatus_ == awaited) {
    // Nothing came: a status that comes later completes nothing.
    awaitedStatus_ = AwaitedStatus::kNone;
    return FAILED(requested) ? requested : VFW_E_TIMEOUT;
  }
  return statusResult_;
}

void WmvParserFilter::CompleteHandshake(AwaitedStatus status, HRESULT hr) {
  // This runs under statusLock_ from OnStatus. A status nobody waits for, or a second copy of one,
  // changes nothing.
  if (awaitedStatus_ != status) return;
  awaitedStatus_ = AwaitedStatus::kNone;
  statusResult_ = hr;
  statusEvent_.Set();
}

HRESULT WmvParserFilter::OpenFile(IAsyncReader* source) {
  const CAutoLock lock(filterLock_);
  ComPtr<AsyncReaderStream> stream(new (std::nothrow) AsyncReaderStream(source, 0));
  if (!stream) return E_OUTOFMEMORY;
  // The clock pointer is cleared before the old reader is released, so callbacks no longer reach
  // it.
  readerClock_.store(nullptr);
  reader_ = nullptr;
  fileStream_ = nullptr;
  ComPtr<IWMReader> reader;
  if (FAILED(WMCreateReader(nullptr, 0, reader.Receive())) || !reader) return E_FAIL;
  const ComPtr<IWMReaderAdvanced2> advanced = reader.As<IWMReaderAdvanced2>();
  if (!advanced) return E_NOINTERFACE;

  const HRESULT opened = Handshake(AwaitedStatus::kOpened, limits_.openMs, [&] {
    return advanced->OpenStream(stream.Get(), static_cast<IWMReaderCallback*>(this), nullptr);
  });
  if (FAILED(opened)) {
    // A reader still reading the file stops at its next read; releasing it waits for that.
    stream->Abort();
    return opened;
  }
  // The reader, stream and clock are kept only after a successful open.
  reader_ = reader;
  fileStream_ = stream;
  readerClock_.store(advanced.Get());
  return ReadStreams(reader.Get());
}

HRESULT WmvParserFilter::ReadStreams(IWMReader* reader) {
  const ComPtr<IWMReaderAdvanced2> advanced = ComPtr<IWMReader>(reader).As<IWMReaderAdvanced2>();
  const ComPtr<IWMProfile> profile = ComPtr<IWMReader>(reader).As<IWMProfile>();
  if (!profile || !advanced) return E_NOINTERFACE;
  DWORD count = 0;
  // A file with no streams is refused.
  if (FAILED(profile->GetStreamCount(&count)) || count == 0) return E_INVALIDARG;
  {
    const std::lock_guard lock(pinsMutex_);
    outputPinCount_ = 0;
  }
  for (DWORD index = 0; index < count; ++index) {
    ComPtr<IWMStreamConfig> config;
    HRESULT hr = profile->GetStream(index, config.Receive());
    if (FAILED(hr)) return hr;
    WORD number = 0;
    hr = config->GetStreamNumber(&number);
    if (FAILED(hr)) return hr;
    WMT_STREAM_SELECTION selection = WMT_OFF;
    hr = advanced->GetStreamSelected(number, &selection);
    if (FAILED(hr)) return hr;
    // Streams the reader will not play get no pin.
    if (selection == WMT_OFF) continue;
    // Samples come per stream, in buffers this filter hands out through AllocateForStream.
    advanced->SetReceiveStreamSamples(number, TRUE);
    advanced->SetAllocateForStream(number, TRUE);
    const std::u16string name = ReadStreamName(config.Get());
    const ComPtr<IWMMediaProps> props = config.As<IWMMediaProps>();
    if (!props) return E_NOINTERFACE;
    CMediaType type;
    hr = ReadMediaType(props.Get(), type);
    if (FAILED(hr)) return hr;
    DWORD maxSampleSize = 0;
    hr = advanced->GetMaxStreamSampleSize(number, &maxSampleSize);
    if (FAILED(hr)) return hr;
    // hr is reset, so a constructor that leaves it untouched counts as success.
    hr = S_OK;
    ComPtr<WmvOutputPin> pin(new (std::nothrow)
                                 WmvOutputPin(this, &filterLock_, name.c_str(), type, maxSampleSize, &hr));
    if (!pin) return E_OUTOFMEMORY;
    if (FAILED(hr)) return hr;
    const std::lock_guard lock(pinsMutex_);
    // Pins are inserted one at a time under the lock. If a later stream fails, the earlier pins
    // stay and outputPinCount_ counts them.
    streamMap_[number] = std::move(pin);
    outputPinCount_ = static_cast<int>(streamMap_.size());
  }
  // From here on, delivery is paced only by DeliverTime calls from OnStatus and OnTime.
  advanced->SetUserProvidedClock(TRUE);

  // The duration is 0 unless the header has a Duration attribute of exactly eight bytes.
  RecordDuration(0);
  if (const ComPtr<IWMHeaderInfo> header = ComPtr<IWMReader>(reader).As<IWMHeaderInfo>()) {
    WORD streamZero = 0;
    WMT_ATTR_DATATYPE type = WMT_TYPE_QWORD;
    WORD length = 0;
    QWORD duration = 0;
    if (SUCCEEDED(header->GetAttributeByName(&streamZero, u"Duration", &type, nullptr, &length)) &&
        length == sizeof duration &&
        SUCCEEDED(header->GetAttributeByName(&streamZero, u"Duration", &type,
                                             reinterpret_cast<BYTE*>(&duration), &length))) {
      RecordDuration(static_cast<REFERENCE_TIME>(duration));
    }
  }
  return S_OK;
}

void WmvParserFilter::CloseFile() {
  const CAutoLock lock(filterLock_);
  if (reader_) {
    const HRESULT closed =
        Handshake(AwaitedStatus::kClosed, limits_.closeMs, [&] { return reader_->Close(); });
    // After a timeout the stream is aborted, so a pending read ends before the reader is released.
    if (closed == VFW_E_TIMEOUT) fileStream_->Abort();
    readerClock_.store(nullptr);
    // Joins the reader's threads: no callback runs after this.
    reader_ = nullptr;
    fileStream_ = nullptr;
  }
  // Pins are removed even when no file was open.
  RemoveOutputPins();
}

void WmvParserFilter::RemoveOutputPins() {
  const std::vector<ComPtr<WmvOutputPin>> pins = OutputPins();
  for (const ComPtr<WmvOutputPin>& pin : pins) {
    // Each pin is marked removed and gives up the seeking role before its connection is broken and
    // the map lets it go.
    pin->MarkRemoved();
    ReleaseSeekingRole(pin.Get());
    if (const ComPtr<IPin> peer = pin->ConnectedPeer()) {
      pin->Disconnect();
      peer->Disconnect();
    }
  }
  const std::lock_guard lock(pinsMutex_);
  streamMap_.clear();
  outputPinCount_ = 0;
}

HRESULT WmvParserFilter::StartReader() {
  if (!reader_) return VFW_E_NOT_CONNECTED;
  // The reader starts at the recorded start position, at the rate ReaderRate derives from the
  // recorded rate.
  return reader_->Start(static_cast<QWORD>(StartPosition()), 0, ReaderRate(Rate()), nullptr);
}

HRESULT WmvParserFilter::StopReader() {
  if (!reader_) return S_OK;
  return Handshake(AwaitedStatus::kStopped, limits_.stopMs, [&] { return reader_->Stop(); });
}

HRESULT WmvParserFilter::Pause() {
  const CAutoLock lock(filterLock_);
  const bool wasStopped = IsStopped();
  // Starting needs an open file; without one the filter stays stopped.
  if (wasStopped && !reader_) return VFW_E_NOT_CONNECTED;
  // The flag is cleared so the new run can end once. The reader starts only when the filter leaves
  // the stopped state, not on a pause while running.
  endOfStreamSent_.store(false);
  const HRESULT hr = CBaseFilter::Pause();
  if (FAILED(hr) || !wasStopped) return hr;
  return StartReader();
}

HRESULT WmvParserFilter::Stop() {
  const CAutoLock lock(filterLock_);
  // The reader is stopped, waiting for its stopped status, before the base class changes state.
  if (!IsStopped()) StopReader();
  return CBaseFilter::Stop();
}

}  // namespace quorbel::wmvparser
