// CMediaSplitter ("Media Splitter"): splits any file the libraries' demuxers read into its
// compressed video and audio streams, for files no registered splitter takes. Its input pin
// pulls the file's bytes from an upstream IAsyncReader; completing that connection opens the
// file (engine/media InputSession over a custom byte reader) and makes one output pin for the
// main video stream and one for the main audio stream. While the filter is active a thread of
// its own reads packets and delivers them, by reference, through each pin's output queue, a
// bounded number in flight per pin; at the end of the file every pin sends end of stream.
//
// Stream times: packet times rescaled to 100 ns, counted from the container's start time.
#pragma once

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "com/com_ptr.h"
#include "dshow/base_filter.h"
#include "dshow/output_pin.h"
#include "dshow/output_queue.h"
#include "media/input_session.h"
#include "sample_budget.h"

namespace quorbel::player {

using namespace quorbel::dshow;

inline constexpr CLSID CLSID_MediaSplitter = MakeGuid("{5A3C1E70-2F4B-4C1D-9E21-6B8D0F3A7C20}");

class CMediaSplitter;

class CSplitterInputPin final : public CBasePin {
 public:
  CSplitterInputPin(CMediaSplitter* splitter, CCritSec* lock);
  // MEDIATYPE_Stream of any subtype.
  HRESULT CheckMediaType(const CMediaType* type) override;
  // E_NOINTERFACE without IAsyncReader upstream; VFW_E_UNKNOWN_FILE_TYPE when the libraries
  // cannot read the file or it has no video or audio stream they decode.
  HRESULT CompleteConnect(IPin* receivePin) override;
  HRESULT BreakConnect() override;
  HRESULT EndOfStream() override { return S_OK; }
  HRESULT BeginFlush() override { return S_OK; }
  HRESULT EndFlush() override { return S_OK; }

 private:
  CMediaSplitter* const splitter_;
};

class CSplitterOutputPin final : public CBaseOutputPin {
 public:
  CSplitterOutputPin(CMediaSplitter* splitter, CCritSec* lock, const WCHAR* name, const CMediaType& type,
                     int streamIndex);
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* properties) override;
  // Makes the output queue when connected.
  HRESULT Active() override;
  HRESULT Inactive() override;

  int StreamIndex() const { return streamIndex_; }
  // Queues one sample (taking the caller's reference); S_FALSE when the pin is not active.
  HRESULT Queue(IMediaSample* sample);
  void QueueEndOfStream();

 private:
  const CMediaType type_;
  const int streamIndex_;
  std::mutex queueMutex_;
  std::unique_ptr<COutputQueue> queue_;  // guarded by queueMutex_
};

class CMediaSplitter final : public CBaseFilter {
 public:
  CMediaSplitter();
  ~CMediaSplitter() override;

  int GetPinCount() override;
  CBasePin* GetPin(int index) override;

  // From stopped, starts the reading thread once the pins are active.
  HRESULT Pause() override;
  // Ends the reading thread before the pins go inactive.
  HRESULT Stop() override;

 private:
  friend class CSplitterInputPin;
  struct Output {
    // Its references count on the filter; it lives as long as the filter.
    std::unique_ptr<CSplitterOutputPin> pin;
    std::shared_ptr<SampleBudget> budget;
  };

  HRESULT Open(IAsyncReader* reader);
  void Close();
  void ReadPackets();
  void StopReading();

  CCritSec filterLock_;
  CSplitterInputPin input_;
  // Made by Open and closed by Close, both under the filter lock while stopped; the reading
  // thread runs only while they stand. The output pins stay until the filter goes, since
  // downstream may hold them.
  ComPtr<IAsyncReader> reader_;
  struct ByteReader;
  std::unique_ptr<ByteReader> bytes_;
  media::InputSession session_;
  std::vector<Output> outputs_;
  int64_t startOffset_ = 0;  // the container's start time, 100 ns

  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace quorbel::player
