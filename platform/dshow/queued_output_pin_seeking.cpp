// IMediaSeeking of a splitter's output pins. Every pin answers from the filter's shared positions;
// only the pin holding the seeking role changes them, so that a request made on the audio and
// on the video path moves the filter once. Times are in 100 ns (TIME_FORMAT_MEDIA_TIME).
#include <cmath>
#include <cstdint>

#include "dshow/queued_output_pin.h"

namespace quorbel::dshow {

namespace {

// No current-position or rate capability is offered, and GetCurrentPosition answers E_NOTIMPL to
// match.
constexpr DWORD kCapabilities = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards |
                                AM_SEEKING_CanSeekBackwards | AM_SEEKING_CanGetStopPos |
                                AM_SEEKING_CanGetDuration;
static_assert(kCapabilities == 0x37);

bool IsMediaTime(const GUID* format) {
  return format != nullptr && *format == TIME_FORMAT_MEDIA_TIME;
}

// Positions come from callers: a sum past the 64-bit range stops at its end.
LONGLONG Add(LONGLONG a, LONGLONG b) {
  LONGLONG sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  // Only a positive b can pass the top and only a negative one the bottom: INT64_MAX - 1 plus 5
  // gives INT64_MAX.
  return b > 0 ? INT64_MAX : INT64_MIN;
}

LONGLONG StopOrDuration(const SeekingSource& filter) {
  // A negative stop means none is recorded, so the duration stands in for it.
  const REFERENCE_TIME stop = filter.StopPosition();
  return stop >= 0 ? stop : filter.Duration();
}

}  // namespace

HRESULT CQueuedOutputPin::GetCapabilities(DWORD* capabilities) {
  if (capabilities == nullptr) return E_POINTER;
  *capabilities = kCapabilities;
  return S_OK;
}

HRESULT CQueuedOutputPin::CheckCapabilities(DWORD* capabilities) {
  if (capabilities == nullptr) return E_POINTER;
  // S_FALSE when any asked bit lies outside the set; *capabilities is left unchanged.
  return (*capabilities & ~kCapabilities) != 0 ? S_FALSE : S_OK;
}

HRESULT CQueuedOutputPin::IsFormatSupported(const GUID* format) {
  if (format == nullptr) return E_POINTER;
  return IsMediaTime(format) ? S_OK : S_FALSE;
}

HRESULT CQueuedOutputPin::QueryPreferredFormat(GUID* format) {
  if (format == nullptr) return E_POINTER;
  *format = TIME_FORMAT_MEDIA_TIME;
  return S_OK;
}

HRESULT CQueuedOutputPin::GetTimeFormat(GUID* format) {
  return QueryPreferredFormat(format);
}

HRESULT CQueuedOutputPin::IsUsingTimeFormat(const GUID* format) {
  if (format == nullptr) return E_POINTER;
  return IsMediaTime(format) ? S_OK : S_FALSE;
}

HRESULT CQueuedOutputPin::SetTimeFormat(const GUID* format) {
  if (format == nullptr) return E_POINTER;
  // A pin is refused when ClaimSeekingRole does not give it the role.
  if (*format == TIME_FORMAT_MEDIA_TIME) return source_->ClaimSeekingRole(this) ? S_OK : E_NOTIMPL;
  if (*format == TIME_FORMAT_NONE) {
    source_->ReleaseSeekingRole(this);
    return S_OK;
  }
  return E_NOTIMPL;
}

HRESULT CQueuedOutputPin::GetDuration(LONGLONG* duration) {
  if (duration == nullptr) return E_POINTER;
  *duration = source_->Duration();
  return S_OK;
}

HRESULT CQueuedOutputPin::GetStopPosition(LONGLONG* stop) {
  if (stop == nullptr) return E_POINTER;
  *stop = StopOrDuration(*source_);
  return S_OK;
}

HRESULT CQueuedOutputPin::GetCurrentPosition(LONGLONG*) {
  return E_NOTIMPL;
}

HRESULT CQueuedOutputPin::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                            const GUID* sourceFormat) {
  if (target == nullptr) return E_POINTER;
  // A null format is taken as media time; with one format the value passes through unchanged.
  if ((targetFormat != nullptr && !IsMediaTime(targetFormat)) ||
      (sourceFormat != nullptr && !IsMediaTime(sourceFormat))) {
    return E_INVALIDARG;
  }
  *target = source;
  return S_OK;
}

HRESULT CQueuedOutputPin::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                                       DWORD stopFlags) {
  // A pin without the role answers S_OK and changes nothing, so the graph's call on every seeking
  // pin moves the filter once.
  if (!source_->ClaimSeekingRole(this)) return S_OK;
  const DWORD currentMode = currentFlags & AM_SEEKING_PositioningBitsMask;
  const DWORD stopMode = stopFlags & AM_SEEKING_PositioningBitsMask;
  // A null pointer matters only for a position whose mode is used.
  if ((currentMode != AM_SEEKING_NoPositioning && current == nullptr) ||
      (stopMode != AM_SEEKING_NoPositioning && stop == nullptr)) {
    return E_POINTER;
  }
  REFERENCE_TIME newStart = source_->StartPosition();
  if (currentMode == AM_SEEKING_AbsolutePositioning) newStart = *current;
  // Relative to the recorded start: a start of 10000000 with a current of 5000000 gives 15000000.
  if (currentMode == AM_SEEKING_RelativePositioning) newStart = Add(newStart, *current);

  REFERENCE_TIME newStop = source_->StopPosition();
  if (stopMode == AM_SEEKING_AbsolutePositioning) newStop = *stop;
  // Incremental stop counts from the new start: a start of 20000000 with a stop of 5000000 gives
  // 25000000.
  if (stopMode == AM_SEEKING_IncrementalPositioning) newStop = Add(newStart, *stop);
  // A relative stop counts from the recorded stop, or from the duration when there is none.
  if (stopMode == AM_SEEKING_RelativePositioning) newStop = Add(StopOrDuration(*source_), *stop);

  // A new current position seeks with both positions at the unchanged rate; a stop alone is only
  // recorded, and with neither the answer is S_FALSE.
  if (currentMode != AM_SEEKING_NoPositioning) return source_->Seek(newStart, newStop, source_->Rate());
  if (stopMode != AM_SEEKING_NoPositioning) {
    source_->RecordStop(newStop);
    return S_OK;
  }
  return S_FALSE;
}

HRESULT CQueuedOutputPin::GetPositions(LONGLONG* current, LONGLONG* stop) {
  // The current position reported is the segment start, not how far playback has got.
  if (current != nullptr) *current = source_->StartPosition();
  if (stop != nullptr) *stop = StopOrDuration(*source_);
  return S_OK;
}

HRESULT CQueuedOutputPin::GetAvailable(LONGLONG* earliest, LONGLONG* latest) {
  if (earliest != nullptr) *earliest = 0;
  if (latest != nullptr) *latest = source_->Duration();
  return S_OK;
}

HRESULT CQueuedOutputPin::SetRate(double rate) {
  // Checked on every pin before the role, so each pin refuses a bad rate; a pin without the role
  // accepts a good rate without recording it.
  if (rate == 0 || !std::isfinite(rate)) return E_INVALIDARG;
  if (source_->ClaimSeekingRole(this)) source_->RecordRate(rate);
  return S_OK;
}

HRESULT CQueuedOutputPin::GetRate(double* rate) {
  if (rate == nullptr) return E_POINTER;
  *rate = source_->Rate();
  return S_OK;
}

HRESULT CQueuedOutputPin::GetPreroll(LONGLONG* preroll) {
  if (preroll == nullptr) return E_POINTER;
  *preroll = 0;
  return S_OK;
}

}  // namespace quorbel::dshow
