// A memory allocator: a fixed set of equal buffers handed out as media samples. GetBuffer
// blocks while every buffer is out, which is how a consumer that holds samples slows its
// producer down. A sample goes back to the free list when its last reference goes; each
// sample that is out keeps the allocator alive.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "dshow/interfaces.h"
#include "dshow/sample_properties.h"

namespace quorbel::dshow {

class CMemAllocator;

class CMediaSample final : public CSampleProperties {
 public:
  CMediaSample(CMemAllocator* allocator, BYTE* buffer, LONG size);

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  // At 0 the sample returns to its allocator.
  ULONG Release() override;

  HRESULT GetPointer(BYTE** buffer) override;
  LONG GetSize() override;
  LONG GetActualDataLength() override;
  HRESULT SetActualDataLength(LONG length) override;

  // Clears times and flags and sets the data length to the size, for the next user.
  void ResetProperties();

 private:
  CMemAllocator* const allocator_;
  BYTE* const buffer_;
  const LONG size_;
  std::atomic<ULONG> references_{0};
  LONG actualLength_;  // belongs to whoever holds the sample
};

class CMemAllocator final : public IMemAllocator, public CUnknown {
 public:
  CMemAllocator();
  ~CMemAllocator() override;
  QUORBEL_DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;

  HRESULT SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override;
  HRESULT GetProperties(ALLOCATOR_PROPERTIES* properties) override;
  HRESULT Commit() override;
  HRESULT Decommit() override;
  HRESULT GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end, DWORD flags) override;
  HRESULT ReleaseBuffer(IMediaSample* sample) override;

  // Buffers handed out and not yet returned.
  LONG Outstanding();

 private:
  void FreeMemoryLocked();

  std::mutex mutex_;
  std::condition_variable bufferReturned_;
  ALLOCATOR_PROPERTIES properties_{0, 0, 1, 0};         // guarded by mutex_
  bool committed_ = false;                              // guarded by mutex_
  std::unique_ptr<BYTE[]> memory_;                      // guarded by mutex_
  std::vector<std::unique_ptr<CMediaSample>> samples_;  // guarded by mutex_
  std::vector<CMediaSample*> free_;                     // guarded by mutex_
};

}  // namespace quorbel::dshow
