/*
 * Active creates a COutputQueue on the connected peer, and Inactive drops it. Deliver, the flush
 * calls and end of stream copy the queue's shared_ptr under queueMutex_, so a call that races with
 * Inactive keeps using the queue it got while the pin clears its own pointer. newSegmentPending_
 * is set at activation and at the end of a flush, and the next Deliver takes it: that sample is
 * marked as a discontinuity, and NewSegment with the filter's positions and rate is sent ahead of
 * it.
 */
#include "dshow/queued_output_pin.h"

#include <cstdint>
#include <utility>

namespace quorbel::dshow {

namespace {

// Sent as the segment stop when the filter has no stop recorded, that is when StopPosition is
// negative.
constexpr REFERENCE_TIME kNoStop = INT64_MAX;

}  // namespace

CQueuedOutputPin::CQueuedOutputPin(CBaseFilter* filter, SeekingSource* source, CCritSec* lock,
                                   const WCHAR* name, const CMediaType& type, const QueueShape& shape,
                                   HRESULT* hr)
    : CBaseOutputPin(name, filter, lock, hr), source_(source), streamType_(type), shape_(shape) {}

HRESULT CQueuedOutputPin::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IMediaSeeking) return GetInterface(static_cast<IMediaSeeking*>(this), object);
  return CBaseOutputPin::NonDelegatingQueryInterface(iid, object);
}

std::shared_ptr<COutputQueue> CQueuedOutputPin::Queue() {
  const std::lock_guard lock(queueMutex_);
  return queue_;
}

HRESULT CQueuedOutputPin::Active() {
  newSegmentPending_.store(true);
  const ComPtr<IPin> peer = ConnectedPeer();
  // An unconnected pin gets no queue, so Deliver then returns S_FALSE; the pending segment flag
  // was still set above.
  if (!peer) return S_OK;
  HRESULT hr = CBaseOutputPin::Active();
  if (FAILED(hr)) return hr;
  std::shared_ptr<COutputQueue> queue;
  try {
    // The queue's constructor reports its failure through hr.
    queue = std::make_shared<COutputQueue>(peer.Get(), &hr, false, true, shape_.batchSize, shape_.batchExact,
                                           DEFAULTCACHE, THREAD_PRIORITY_NORMAL);
  } catch (const std::exception&) {
    // No memory or no thread for it.
    return E_OUTOFMEMORY;
  }
  if (FAILED(hr)) return hr;
  const std::lock_guard lock(queueMutex_);
  queue_ = std::move(queue);
  return S_OK;
}

HRESULT CQueuedOutputPin::Inactive() {
  const HRESULT hr = IsConnected() ? CBaseOutputPin::Inactive() : S_OK;
  std::shared_ptr<COutputQueue> queue;
  {
    const std::lock_guard lock(queueMutex_);
    // The old queue is taken out under the lock and dropped when the local goes out of scope,
    // after the lock is released.
    queue.swap(queue_);
  }
  return hr;
}

HRESULT CQueuedOutputPin::CheckMediaType(const CMediaType* type) {
  return streamType_.MatchesExactly(*type) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CQueuedOutputPin::GetMediaType(int position, CMediaType* type) {
  if (position != 0) return VFW_S_NO_MORE_ITEMS;
  *type = streamType_;
  return S_OK;
}

HRESULT CQueuedOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* properties) {
  // Only count and size are set; cbAlign and cbPrefix stay as proposed, and the allocator's actual
  // properties are discarded.
  properties->cBuffers = shape_.buffers;
  properties->cbBuffer = shape_.bufferSize;
  ALLOCATOR_PROPERTIES actual{};
  return allocator->SetProperties(properties, &actual);
}

HRESULT CQueuedOutputPin::Deliver(IMediaSample* sample) {
  const std::shared_ptr<COutputQueue> queue = Queue();
  if (!queue) return S_FALSE;
  // The exchange lets one Deliver take each pending segment, even when calls race.
  if (newSegmentPending_.exchange(false)) {
    sample->SetDiscontinuity(TRUE);
    const REFERENCE_TIME stop = source_->StopPosition();
    queue->NewSegment(source_->StartPosition(), stop < 0 ? kNoStop : stop, source_->Rate());
  }
  // The queue gets a reference of its own; the caller keeps its own.
  sample->AddRef();
  return queue->Receive(sample);
}

void CQueuedOutputPin::SendAnyway() {
  if (const std::shared_ptr<COutputQueue> queue = Queue()) queue->SendAnyway();
}

HRESULT CQueuedOutputPin::DeliverEndOfStream() {
  if (const std::shared_ptr<COutputQueue> queue = Queue()) queue->EOS();
  return S_OK;
}

HRESULT CQueuedOutputPin::DeliverBeginFlush() {
  if (const std::shared_ptr<COutputQueue> queue = Queue()) queue->BeginFlush();
  return S_OK;
}

HRESULT CQueuedOutputPin::DeliverEndFlush() {
  if (const std::shared_ptr<COutputQueue> queue = Queue()) queue->EndFlush();
  // Set after EndFlush, so the first sample after the flush opens a new segment.
  newSegmentPending_.store(true);
  return S_OK;
}

}  // namespace quorbel::dshow
