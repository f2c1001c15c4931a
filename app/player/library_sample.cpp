/*
 * Wraps one packet or one frame in a reference-counted media sample. The constructors take over
 * the reference, QueryInterface hands out the sample either as IMediaSample or as ILibrarySample,
 * and the last Release deletes it, giving a place back to the budget when one came with a packet.
 */
#include "library_sample.h"

#include <utility>

namespace quorbel::player {

CLibrarySample::CLibrarySample(PacketPtr packet, std::shared_ptr<SampleBudget> budget)
    : budget_(std::move(budget)), packet_(std::move(packet)) {
  SetSyncPoint(packet_ && (packet_->flags & AV_PKT_FLAG_KEY) != 0);
}

CLibrarySample::~CLibrarySample() {
  // The packet is freed before its place goes back to the budget, so the returned place is no
  // longer held by this sample's data.
  packet_.reset();
  if (budget_) budget_->Give();
}

CLibrarySample::CLibrarySample(FramePtr frame) : frame_(std::move(frame)) {}

HRESULT CLibrarySample::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IMediaSample) {
    *object = static_cast<IMediaSample*>(this);
  } else if (iid == IID_ILibrarySample) {
    *object = static_cast<ILibrarySample*>(this);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG CLibrarySample::AddRef() {
  return ++references_;
}

ULONG CLibrarySample::Release() {
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT CLibrarySample::GetPointer(BYTE** buffer) {
  if (buffer == nullptr) return E_POINTER;
  *buffer = packet_ ? packet_->data : nullptr;
  return S_OK;
}

LONG CLibrarySample::GetSize() {
  return packet_ ? packet_->size : 0;
}

LONG CLibrarySample::GetActualDataLength() {
  return GetSize();
}

HRESULT CLibrarySample::SetActualDataLength(LONG length) {
  // The length can only stay the packet's size; a frame sample has size 0, so only 0 passes.
  return length == GetSize() ? S_OK : VFW_E_BUFFER_OVERFLOW;
}

}  // namespace quorbel::player
