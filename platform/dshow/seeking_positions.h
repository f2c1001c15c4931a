// CSeekingPositions: what a splitter that seeks keeps for its output pins' seeking interface
// (SeekingSource): which pin seeks for the filter, the length, the segment's start and stop
// (100 ns) and the rate. The splitter adds Seek, which moves its reading. Values are written
// under the positions' own lock and read without it where samples are stamped.
#pragma once

#include <atomic>

#include "dshow/seeking_source.h"
#include "dshow/sync.h"

namespace quorbel::dshow {

class CSeekingPositions : public SeekingSource {
 public:
  // A pin removed from its filter cannot take the role: it would keep it from the pins of the
  // next file.
  bool ClaimSeekingRole(const CQueuedOutputPin* pin) override;
  void ReleaseSeekingRole(const CQueuedOutputPin* pin) override;
  void RecordStop(REFERENCE_TIME stop) override;
  void RecordRate(double rate) override;
  REFERENCE_TIME Duration() const override { return duration_.load(); }
  REFERENCE_TIME StartPosition() const override { return startPosition_.load(); }
  REFERENCE_TIME StopPosition() const override { return stopPosition_.load(); }
  double Rate() const override { return rate_.load(); }

 protected:
  ~CSeekingPositions() = default;

  // A new segment from start to stop (-1: none) at rate.
  void RecordSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);
  // The length of the file opened now (0: unknown).
  void RecordDuration(REFERENCE_TIME duration);

 private:
  CCritSec lock_;
  const CQueuedOutputPin* seekingPin_ = nullptr;  // compared only; guarded by lock_
  std::atomic<REFERENCE_TIME> duration_{0};
  std::atomic<REFERENCE_TIME> startPosition_{0};
  std::atomic<REFERENCE_TIME> stopPosition_{-1};
  std::atomic<double> rate_{1.0};
};

}  // namespace quorbel::dshow
