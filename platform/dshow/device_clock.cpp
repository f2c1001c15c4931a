#include "dshow/device_clock.h"

#include <algorithm>

namespace quorbel::dshow {

CDeviceClock::CDeviceClock(SteadySource steady) : CUnknown(nullptr), steady_(steady) {
  timeAt_ = steady_();
}

HRESULT CDeviceClock::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IReferenceClock) return GetInterface(static_cast<IReferenceClock*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(iid, object);
}

HRESULT CDeviceClock::GetTime(REFERENCE_TIME* time) {
  if (time == nullptr) return E_POINTER;
  const std::lock_guard lock(mutex_);
  *time = AdvanceLocked();
  return S_OK;
}

REFERENCE_TIME CDeviceClock::AdvanceLocked() {
  const REFERENCE_TIME now = steady_();
  REFERENCE_TIME candidate = time_;
  if (mode_ == Mode::kFree) {
    candidate = SaturatingAdd(time_, std::max<REFERENCE_TIME>(0, now - timeAt_));
  } else if (mode_ == Mode::kFollowing) {
    // Device positions come in steps; the system clock fills in between them.
    candidate = SaturatingAdd(heard_, std::clamp<REFERENCE_TIME>(now - heardAt_, 0, kFollowLimit));
  }
  time_ = std::max(time_, candidate);
  timeAt_ = now;
  return time_;
}

void CDeviceClock::Freeze() {
  const std::lock_guard lock(mutex_);
  AdvanceLocked();
  mode_ = Mode::kFrozen;
}

void CDeviceClock::RunFree() {
  const std::lock_guard lock(mutex_);
  AdvanceLocked();
  mode_ = Mode::kFree;
}

void CDeviceClock::Follow(REFERENCE_TIME heard) {
  const std::lock_guard lock(mutex_);
  if (mode_ == Mode::kFrozen) return;
  AdvanceLocked();
  // An unchanged position is no news: interpolation goes on from when it was first reported.
  if (mode_ != Mode::kFollowing || heard != heard_) {
    heard_ = heard;
    heardAt_ = timeAt_;
  }
  mode_ = Mode::kFollowing;
}

}  // namespace quorbel::dshow
