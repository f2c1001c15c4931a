/*
 * Keeps a media sample's start and end times and its sync-point, preroll and discontinuity flags.
 * Each flag is reported as S_OK when set and S_FALSE when clear. ClearProperties puts the times
 * and flags back to the unset values the fields start with.
 */
#include "dshow/sample_properties.h"

namespace quorbel::dshow {

HRESULT CSampleProperties::GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) {
  if (!hasStart_) return VFW_E_SAMPLE_TIME_NOT_SET;
  if (start != nullptr) *start = start_;
  if (!hasEnd_) {
    // With only a start time, the end reported is start plus one unit, and VFW_S_NO_STOP_TIME
    // tells the caller it was made up; start 400 gives end 401.
    if (end != nullptr) *end = start_ + 1;
    return VFW_S_NO_STOP_TIME;
  }
  if (end != nullptr) *end = end_;
  return S_OK;
}

HRESULT CSampleProperties::SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) {
  hasStart_ = start != nullptr;
  // An end given without a start is dropped: a null start clears both times, and GetTime then
  // fails with VFW_E_SAMPLE_TIME_NOT_SET.
  hasEnd_ = hasStart_ && end != nullptr;
  start_ = hasStart_ ? *start : 0;
  end_ = hasEnd_ ? *end : 0;
  return S_OK;
}

HRESULT CSampleProperties::IsSyncPoint() {
  return syncPoint_ ? S_OK : S_FALSE;
}

HRESULT CSampleProperties::SetSyncPoint(BOOL syncPoint) {
  syncPoint_ = syncPoint != FALSE;
  return S_OK;
}

HRESULT CSampleProperties::IsPreroll() {
  return preroll_ ? S_OK : S_FALSE;
}

HRESULT CSampleProperties::SetPreroll(BOOL preroll) {
  preroll_ = preroll != FALSE;
  return S_OK;
}

HRESULT CSampleProperties::IsDiscontinuity() {
  return discontinuity_ ? S_OK : S_FALSE;
}

HRESULT CSampleProperties::SetDiscontinuity(BOOL discontinuity) {
  discontinuity_ = discontinuity != FALSE;
  return S_OK;
}

void CSampleProperties::ClearProperties() {
  hasStart_ = hasEnd_ = false;
  start_ = end_ = 0;
  syncPoint_ = preroll_ = discontinuity_ = false;
}

}  // namespace quorbel::dshow
