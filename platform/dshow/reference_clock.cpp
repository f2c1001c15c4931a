/*
 * Implements the system reference clock, which answers queries for IReferenceClock and reports the
 * steady clock's time in 100-nanosecond units. Also provides a helper that adds two times, holding
 * the result at the type's limits instead of wrapping.
 */
#include "dshow/reference_clock.h"

#include <limits>

namespace quorbel::dshow {

HRESULT CSystemClock::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IReferenceClock) return GetInterface(static_cast<IReferenceClock*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(iid, object);
}

HRESULT CSystemClock::GetTime(REFERENCE_TIME* time) {
  if (time == nullptr) return E_POINTER;
  *time = SteadyTime();
  return S_OK;
}

REFERENCE_TIME SteadyTime() {
  using Units = std::chrono::duration<REFERENCE_TIME, std::ratio<1, kUnitsPerSecond>>;
  // duration_cast truncates toward zero. With kUnitsPerSecond at 10,000,000, each unit is 100 ns,
  // so 1.5 µs of steady time reads as 15.
  return std::chrono::duration_cast<Units>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

REFERENCE_TIME SaturatingAdd(REFERENCE_TIME a, REFERENCE_TIME b) {
  REFERENCE_TIME sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  // Only a negative b can push the sum below min, and only a positive one above max, so b's sign
  // picks the limit the result is held at.
  return b > 0 ? std::numeric_limits<REFERENCE_TIME>::max() : std::numeric_limits<REFERENCE_TIME>::min();
}

}  // namespace quorbel::dshow
