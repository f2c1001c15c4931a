// SeekingSource: what a splitter's output pins seek. The filter keeps one set of positions
// (100 ns) and a rate for all its output pins; only the pin that holds the seeking role changes
// them, so that a request made on the audio and on the video path moves the filter once.
#pragma once

#include "dshow/interfaces.h"

namespace quorbel::dshow {

class CQueuedOutputPin;

class SeekingSource {
 public:
  // True when pin holds the seeking role, taking it when no pin does.
  virtual bool ClaimSeekingRole(const CQueuedOutputPin* pin) = 0;
  virtual void ReleaseSeekingRole(const CQueuedOutputPin* pin) = 0;
  // Moves playback to start..stop at rate: while not stopped, flushes every output pin and
  // delivers from the new start; while stopped, the next pause starts there.
  virtual HRESULT Seek(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) = 0;
  virtual void RecordStop(REFERENCE_TIME stop) = 0;
  virtual void RecordRate(double rate) = 0;
  virtual REFERENCE_TIME Duration() const = 0;
  virtual REFERENCE_TIME StartPosition() const = 0;
  // -1: none.
  virtual REFERENCE_TIME StopPosition() const = 0;
  virtual double Rate() const = 0;

 protected:
  ~SeekingSource() = default;
};

}  // namespace quorbel::dshow
