// CDeviceClock: the reference clock of a renderer that plays to a device (a sound card). While
// the device plays, the clock runs on the system clock from an anchor, and each new position the
// renderer reports steers it: a small error is taken up gradually (the clock runs at most
// kMaxSlewPpm faster or slower), so that positions arriving in coarse steps and bursts do not
// make it jump; the first position after a start, and one more than kResyncLimit off (a stall, a
// restart), re-anchors it at once. It runs at most kFollowLimit past the last position, so that
// a stalled device stops it. While the graph runs and the device plays nothing (before its
// first sample, starved, after the end), it advances with the system clock. While the graph is
// paused or stopped it stands still. It never goes backwards: a position behind the time given
// already holds it until the device catches up.
#pragma once

#include <mutex>

#include "dshow/reference_clock.h"

namespace quorbel::dshow {

class CDeviceClock final : public IReferenceClock, public CUnknown {
 public:
  static constexpr REFERENCE_TIME kFollowLimit = 100 * kUnitsPerMs;
  static constexpr REFERENCE_TIME kResyncLimit = 100 * kUnitsPerMs;
  static constexpr int64_t kMaxSlewPpm = 50'000;
  // An error is taken up over about this long (within kMaxSlewPpm).
  static constexpr REFERENCE_TIME kSlewTime = 500 * kUnitsPerMs;
  using SteadySource = REFERENCE_TIME (*)();

  // `steady` gives the system clock's time (tests pass their own).
  explicit CDeviceClock(SteadySource steady = &SteadyTime);
  QUORBEL_DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;
  HRESULT GetTime(REFERENCE_TIME* time) override;

  // The graph paused or stopped.
  void Freeze();
  // The graph runs and the device plays nothing.
  void RunFree();
  // The device is playing the sample due at clock time `heard` now.
  void Follow(REFERENCE_TIME heard);

 private:
  enum class Mode { kFrozen, kFree, kFollowing };
  // The time now, from the last one given; updates it.
  REFERENCE_TIME AdvanceLocked();

  const SteadySource steady_;
  std::mutex mutex_;
  Mode mode_ = Mode::kFrozen;    // guarded by mutex_
  REFERENCE_TIME time_ = 0;      // the last time given; guarded by mutex_
  REFERENCE_TIME timeAt_ = 0;    // steady time when time_ was taken; guarded by mutex_
  REFERENCE_TIME anchor_ = 0;    // following: the clock's time at anchorAt_; guarded by mutex_
  REFERENCE_TIME anchorAt_ = 0;  // guarded by mutex_
  int64_t slewPpm_ = 0;          // following: the rate's offset from the system clock; guarded by mutex_
  REFERENCE_TIME heard_ = 0;     // the device's last position; guarded by mutex_
};

}  // namespace quorbel::dshow
