// CQueuedOutputPin: a splitter's output pin for one stream. It offers exactly the stream's
// type, delivers through an output queue with a thread of its own while active (the first
// sample after each activation or flush opens a new segment at the filter's positions), and
// carries the graph's seeking requests to its filter (IMediaSeeking over a SeekingSource,
// queued_output_pin_seeking.cpp).
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "dshow/output_pin.h"
#include "dshow/output_queue.h"
#include "dshow/seeking_source.h"

namespace quorbel::dshow {

// How a pin asks for buffers and batches its deliveries.
struct QueueShape {
  LONG buffers = 1;
  LONG bufferSize = 1;
  long batchSize = 1;
  bool batchExact = false;
};

class CQueuedOutputPin : public CBaseOutputPin, public IMediaSeeking {
 public:
  // `source` (the filter) must outlive the pin.
  CQueuedOutputPin(CBaseFilter* filter, SeekingSource* source, CCritSec* lock, const WCHAR* name,
                   const CMediaType& type, const QueueShape& shape, HRESULT* hr);
  QUORBEL_DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;

  // Sets new segment pending; when connected, commits the allocator and makes the queue.
  HRESULT Active() override;
  // Decommits the allocator and ends the queue.
  HRESULT Inactive() override;
  // Only the stream's exact type.
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  // The shape's buffers; alignment and prefix as proposed.
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* properties) override;
  // Queues the sample (adding a reference; after a new segment when one is pending); S_FALSE
  // without a queue.
  HRESULT Deliver(IMediaSample* sample) override;
  HRESULT DeliverEndOfStream() override;
  HRESULT DeliverBeginFlush() override;
  // Also makes the next sample open a new segment.
  HRESULT DeliverEndFlush() override;
  // Lets the queue send what it holds now.
  void SendAnyway();

  const CMediaType& StreamType() const { return streamType_; }
  // The filter removed the pin: it no longer takes the seeking role.
  void MarkRemoved() { removed_.store(true); }
  bool IsRemoved() const { return removed_.load(); }

  // IMediaSeeking: positions and rate are the filter's, shared by all its output pins.
  HRESULT GetCapabilities(DWORD* capabilities) override;
  HRESULT CheckCapabilities(DWORD* capabilities) override;
  HRESULT IsFormatSupported(const GUID* format) override;
  HRESULT QueryPreferredFormat(GUID* format) override;
  HRESULT GetTimeFormat(GUID* format) override;
  HRESULT IsUsingTimeFormat(const GUID* format) override;
  HRESULT SetTimeFormat(const GUID* format) override;
  HRESULT GetDuration(LONGLONG* duration) override;
  HRESULT GetStopPosition(LONGLONG* stop) override;
  HRESULT GetCurrentPosition(LONGLONG* current) override;
  HRESULT ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                            const GUID* sourceFormat) override;
  HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override;
  HRESULT GetPositions(LONGLONG* current, LONGLONG* stop) override;
  HRESULT GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;
  // Refuses a rate of 0 or one that is not finite (E_INVALIDARG): times are divided by it.
  HRESULT SetRate(double rate) override;
  HRESULT GetRate(double* rate) override;
  HRESULT GetPreroll(LONGLONG* preroll) override;

 private:
  std::shared_ptr<COutputQueue> Queue();

  SeekingSource* const source_;
  const CMediaType streamType_;
  const QueueShape shape_;
  std::atomic<bool> newSegmentPending_{true};
  std::atomic<bool> removed_{false};
  std::mutex queueMutex_;
  std::shared_ptr<COutputQueue> queue_;  // guarded by queueMutex_; set while active and connected
};

}  // namespace quorbel::dshow
