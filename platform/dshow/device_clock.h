// CDeviceClock: the reference clock of a renderer that plays to a device (a sound card). While
// the device plays, its time is the clock time of the sample being heard, as the renderer
// reports it; between reports it advances with the system clock, for at most kFollowLimit, so
// that a stalled device stops it. While the graph runs and the device plays nothing (before
// its first sample, starved, after the end), it advances with the system clock. While the
// graph is paused or stopped it stands still. It never goes backwards: a report behind the
// time given already holds it until the device catches up.
#pragma once

#include <mutex>

#include "dshow/reference_clock.h"

namespace quorbel::dshow {

class CDeviceClock final : public IReferenceClock, public CUnknown {
 public:
  static constexpr REFERENCE_TIME kFollowLimit = 100 * kUnitsPerMs;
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
  Mode mode_ = Mode::kFrozen;   // guarded by mutex_
  REFERENCE_TIME time_ = 0;     // the last time given; guarded by mutex_
  REFERENCE_TIME timeAt_ = 0;   // steady time when time_ was taken; guarded by mutex_
  REFERENCE_TIME heard_ = 0;    // the device's last report; guarded by mutex_
  REFERENCE_TIME heardAt_ = 0;  // steady time when the report last changed; guarded by mutex_
};

}  // namespace quorbel::dshow
