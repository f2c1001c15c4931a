/*
 * SetProperties records the buffer count, size, alignment and prefix, and Commit carves one block
 * of memory into that many samples, all on the free list. GetBuffer pops a sample from the free
 * list. ReleaseBuffer, reached when a sample's reference count falls to 0, pushes it back.
 * Decommit stops the handing out and wakes any waiters, but the memory and the sample objects are
 * freed only once every sample is free: at Decommit itself, or at the last ReleaseBuffer after it.
 * All allocator state is under mutex_, and bufferReturned_ signals both returns and decommits.
 */
#include "dshow/mem_allocator.h"

#include <cstdint>

namespace quorbel::dshow {

CMediaSample::CMediaSample(CMemAllocator* allocator, BYTE* buffer, LONG size)
    : allocator_(allocator), buffer_(buffer), size_(size), actualLength_(size) {}

HRESULT CMediaSample::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IMediaSample || iid == IID_IUnknown) return GetInterface(this, object);
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG CMediaSample::AddRef() {
  // A sample is at 0 references while free; GetBuffer takes it to 1.
  return references_.fetch_add(1, std::memory_order_relaxed) + 1;
}

ULONG CMediaSample::Release() {
  // The acq_rel order makes earlier holders' writes visible before the sample goes back; reaching
  // 0 hands the sample to ReleaseBuffer, which puts it on the free list.
  const ULONG remaining = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (remaining == 0) allocator_->ReleaseBuffer(this);
  return remaining;
}

HRESULT CMediaSample::GetPointer(BYTE** buffer) {
  if (buffer == nullptr) return E_POINTER;
  *buffer = buffer_;
  return S_OK;
}

LONG CMediaSample::GetSize() {
  return size_;
}

LONG CMediaSample::GetActualDataLength() {
  return actualLength_;
}

HRESULT CMediaSample::SetActualDataLength(LONG length) {
  // Any length from 0 to the buffer size is taken: for a size of 100, 100 is accepted and 101 is
  // refused.
  if (length < 0 || length > size_) return VFW_E_BUFFER_OVERFLOW;
  actualLength_ = length;
  return S_OK;
}

void CMediaSample::ResetProperties() {
  actualLength_ = size_;
  ClearProperties();
}

CMemAllocator::CMemAllocator() : CUnknown(nullptr) {}

CMemAllocator::~CMemAllocator() = default;

HRESULT CMemAllocator::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IMemAllocator) return GetInterface(static_cast<IMemAllocator*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(iid, object);
}

HRESULT CMemAllocator::SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) {
  if (request == nullptr || actual == nullptr) return E_POINTER;
  const std::lock_guard lock(mutex_);
  if (committed_) return VFW_E_ALREADY_COMMITTED;
  // Refused while any sample is out, since FreeMemoryLocked below destroys every sample object.
  if (samples_.size() != free_.size()) return VFW_E_BUFFERS_OUTSTANDING;
  const LONG align = request->cbAlign;
  // The alignment must be a positive power of two: 16 passes (16 & 15 == 0), 24 fails (24 & 23 ==
  // 16).
  if (align <= 0 || (align & (align - 1)) != 0) return VFW_E_BADALIGN;
  if (request->cBuffers < 0 || request->cbBuffer < 0 || request->cbPrefix < 0) return E_INVALIDARG;
  // The request is kept as given, so on success actual echoes it; the old buffers are dropped and
  // the next Commit builds new ones.
  properties_ = *request;
  FreeMemoryLocked();
  *actual = properties_;
  return S_OK;
}

HRESULT CMemAllocator::GetProperties(ALLOCATOR_PROPERTIES* properties) {
  if (properties == nullptr) return E_POINTER;
  const std::lock_guard lock(mutex_);
  *properties = properties_;
  return S_OK;
}

HRESULT CMemAllocator::Commit() {
  const std::lock_guard lock(mutex_);
  if (committed_) return S_OK;
  if (properties_.cBuffers <= 0 || properties_.cbBuffer <= 0) return VFW_E_SIZENOTSET;
  // Memory survives a decommit while samples are out; it is reused when they come back.
  if (samples_.empty()) {
    // Each slot is prefix plus buffer, rounded up to the alignment, so every buffer starts
    // aligned: prefix 0, buffer 100, align 16 gives (0 + 100 + 15) / 16 * 16 = 112.
    const int64_t stride = (int64_t{properties_.cbPrefix} + properties_.cbBuffer + properties_.cbAlign - 1) /
                           properties_.cbAlign * properties_.cbAlign;
    // The extra cbAlign bytes cover the shift of the first buffer to an aligned address with its
    // prefix room in front of it.
    const int64_t total = stride * properties_.cBuffers + properties_.cbAlign;
    memory_.reset(new (std::nothrow) BYTE[static_cast<std::size_t>(total)]);
    if (!memory_) return E_OUTOFMEMORY;
    const auto base = reinterpret_cast<std::uintptr_t>(memory_.get());
    // Rounding base + prefix up leaves at least cbPrefix bytes before the first buffer, inside the
    // block.
    const std::uintptr_t alignedBase =
        (base + properties_.cbPrefix + properties_.cbAlign - 1) / properties_.cbAlign * properties_.cbAlign;
    for (LONG i = 0; i < properties_.cBuffers; ++i) {
      BYTE* buffer = memory_.get() + (alignedBase - base) + i * stride;
      samples_.push_back(std::make_unique<CMediaSample>(this, buffer, properties_.cbBuffer));
      free_.push_back(samples_.back().get());
    }
  }
  committed_ = true;
  return S_OK;
}

HRESULT CMemAllocator::Decommit() {
  {
    const std::lock_guard lock(mutex_);
    committed_ = false;
    // With samples out the memory stays, and ReleaseBuffer frees it when the last one returns;
    // notify_all below wakes GetBuffer waiters so they return VFW_E_NOT_COMMITTED.
    if (samples_.size() == free_.size()) FreeMemoryLocked();
  }
  bufferReturned_.notify_all();
  return S_OK;
}

HRESULT CMemAllocator::GetBuffer(IMediaSample** sample, REFERENCE_TIME*, REFERENCE_TIME*, DWORD) {
  if (sample == nullptr) return E_POINTER;
  *sample = nullptr;
  std::unique_lock lock(mutex_);
  // Blocks until a buffer is free or the allocator is decommitted; the start, end and flags
  // arguments are ignored.
  bufferReturned_.wait(lock, [this] { return !committed_ || !free_.empty(); });
  if (!committed_) return VFW_E_NOT_COMMITTED;
  // Takes the most recently returned buffer.
  CMediaSample* taken = free_.back();
  free_.pop_back();
  taken->ResetProperties();
  taken->AddRef();
  // The sample keeps the allocator alive while it is out.
  NonDelegatingAddRef();
  *sample = taken;
  return S_OK;
}

HRESULT CMemAllocator::ReleaseBuffer(IMediaSample* sample) {
  {
    const std::lock_guard lock(mutex_);
    free_.push_back(static_cast<CMediaSample*>(sample));
    // Finishes a Decommit that found samples still out.
    if (!committed_ && samples_.size() == free_.size()) FreeMemoryLocked();
  }
  bufferReturned_.notify_one();
  // Drops the reference GetBuffer took; it comes last, after the mutex is released.
  NonDelegatingRelease();
  return S_OK;
}

LONG CMemAllocator::Outstanding() {
  const std::lock_guard lock(mutex_);
  return static_cast<LONG>(samples_.size() - free_.size());
}

void CMemAllocator::FreeMemoryLocked() {
  // Callers hold mutex_ and have checked that every sample is free, since clearing samples_
  // destroys the sample objects.
  free_.clear();
  samples_.clear();
  memory_.reset();
}

}  // namespace quorbel::dshow
