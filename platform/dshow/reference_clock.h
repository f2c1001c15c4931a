// Reference clocks: the time a graph's renderers present their samples by, and the system
// clock a graph takes when no filter offers a clock of its own (no audio, no sound device).
#pragma once

#include <chrono>

#include "dshow/interfaces.h"

namespace quorbel::dshow {

struct IReferenceClock : IUnknown {
  static constexpr IID kIid = MakeGuid("{56A86897-0AD4-11CE-B03A-0020AF0BA770}");
  // The clock's time in 100-nanosecond units; it never goes backwards.
  virtual HRESULT GetTime(REFERENCE_TIME* time) = 0;
};

// What a filter that presents samples in time is told about the graph's clock. The graph gives
// the clock to every filter that answers this interface before it pauses them.
struct IMediaFilter : IUnknown {
  static constexpr IID kIid = MakeGuid("{56A86899-0AD4-11CE-B03A-0020AF0BA770}");
  // null: no clock, samples are presented as they come.
  virtual HRESULT SetSyncSource(IReferenceClock* clock) = 0;
  virtual HRESULT GetSyncSource(IReferenceClock** clock) = 0;
};

inline constexpr IID IID_IReferenceClock = IReferenceClock::kIid;
inline constexpr IID IID_IMediaFilter = IMediaFilter::kIid;

inline constexpr REFERENCE_TIME kUnitsPerSecond = 10'000'000;
inline constexpr REFERENCE_TIME kUnitsPerMs = 10'000;

// The monotonic system clock.
class CSystemClock final : public IReferenceClock, public CUnknown {
 public:
  CSystemClock() : CUnknown(nullptr) {}
  QUORBEL_DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;
  HRESULT GetTime(REFERENCE_TIME* time) override;
};

// The steady clock's time in 100-nanosecond units.
REFERENCE_TIME SteadyTime();

// a + b, held at the type's limits instead of overflowing (times read from damaged files can be
// anything).
REFERENCE_TIME SaturatingAdd(REFERENCE_TIME a, REFERENCE_TIME b);

}  // namespace quorbel::dshow
