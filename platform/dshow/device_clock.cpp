/*
 * Computes the clock's time lazily: each GetTime and each mode change first brings time_ up to now
 * under the current mode via AdvanceLocked, then Freeze, RunFree or Follow switches mode, so no
 * elapsed steady time is lost or counted twice. In following mode the time is anchor_ plus elapsed
 * time plus a slew, capped past the last heard position.
 */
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

// Frozen leaves candidate at time_ while timeAt_ moves to now, so the frozen span is never added
// later; std::max keeps time_ from going backwards.
REFERENCE_TIME CDeviceClock::AdvanceLocked() {
  const REFERENCE_TIME now = steady_();
  REFERENCE_TIME candidate = time_;
  if (mode_ == Mode::kFree) {
    candidate = SaturatingAdd(time_, std::max<REFERENCE_TIME>(0, now - timeAt_));
  } else if (mode_ == Mode::kFollowing) {
    const REFERENCE_TIME elapsed = std::max<REFERENCE_TIME>(0, now - anchorAt_);
    // Split so that hours of elapsed time cannot overflow the product.
    const REFERENCE_TIME slewed = elapsed / kUnitsPerSecond * slewPpm_ * (kUnitsPerSecond / 1'000'000) +
                                  elapsed % kUnitsPerSecond * slewPpm_ / 1'000'000;
    candidate =
        std::min(SaturatingAdd(anchor_, SaturatingAdd(elapsed, slewed)), SaturatingAdd(heard_, kFollowLimit));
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
  // Positions reported while frozen are ignored, so a pause cannot move the clock.
  if (mode_ == Mode::kFrozen) return;
  const REFERENCE_TIME current = AdvanceLocked();
  // An unchanged position is no news: the clock runs on as it was steered.
  if (mode_ == Mode::kFollowing && heard == heard_) return;
  const REFERENCE_TIME error = heard - current;
  heard_ = heard;
  anchorAt_ = timeAt_;
  // A jump happens when the clock was not already following, which covers the first position after
  // a start, or when the error exceeds kResyncLimit in either direction.
  if (mode_ != Mode::kFollowing || error > kResyncLimit || error < -kResyncLimit) {
    anchor_ = heard;
    slewPpm_ = 0;
  } else {
    // Device positions come in coarse steps: steer towards them rather than jump to each.
    anchor_ = current;
    // Example: an error of kSlewTime / 10 gives 100,000 ppm, clamped to kMaxSlewPpm, 50,000.
    slewPpm_ = std::clamp<int64_t>(error * 1'000'000 / kSlewTime, -kMaxSlewPpm, kMaxSlewPpm);
  }
  mode_ = Mode::kFollowing;
}

}  // namespace quorbel::dshow
