/*
 * Implements the seeking role and the record methods of the shared positions. Every write takes
 * lock_, so a segment's rate, start and stop are stored together with respect to other writers.
 * Readers load each atomic on its own without the lock.
 */
#include "dshow/seeking_positions.h"

#include "dshow/queued_output_pin.h"

namespace quorbel::dshow {

bool CSeekingPositions::ClaimSeekingRole(const CQueuedOutputPin* pin) {
  const CAutoLock lock(lock_);
  if (pin->IsRemoved()) return false;
  // The first pin not yet removed that claims the role keeps it until it releases it; any other
  // pin gets false meanwhile.
  if (seekingPin_ == nullptr) seekingPin_ = pin;
  return seekingPin_ == pin;
}

void CSeekingPositions::ReleaseSeekingRole(const CQueuedOutputPin* pin) {
  const CAutoLock lock(lock_);
  // A release by a pin that does not hold the role changes nothing.
  if (seekingPin_ == pin) seekingPin_ = nullptr;
}

void CSeekingPositions::RecordStop(REFERENCE_TIME stop) {
  const CAutoLock lock(lock_);
  stopPosition_.store(stop);
}

void CSeekingPositions::RecordRate(double rate) {
  const CAutoLock lock(lock_);
  rate_.store(rate);
}

void CSeekingPositions::RecordSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  const CAutoLock lock(lock_);
  rate_.store(rate);
  startPosition_.store(start);
  stopPosition_.store(stop);
}

void CSeekingPositions::RecordDuration(REFERENCE_TIME duration) {
  const CAutoLock lock(lock_);
  duration_.store(duration);
}

}  // namespace quorbel::dshow
