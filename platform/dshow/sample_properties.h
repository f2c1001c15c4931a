// CSampleProperties: the part of a media sample every kind of sample keeps the same way, its
// start and end times and its sync-point, preroll and discontinuity flags. A sample class
// derives from it and supplies the data (pointer, sizes) and its reference counting.
#pragma once

#include "dshow/interfaces.h"

namespace quorbel::dshow {

class CSampleProperties : public IMediaSample {
 public:
  // Either time may be asked for alone (a null pointer skips it).
  HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override;
  HRESULT SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override;
  HRESULT IsSyncPoint() override;
  HRESULT SetSyncPoint(BOOL syncPoint) override;
  HRESULT IsPreroll() override;
  HRESULT SetPreroll(BOOL preroll) override;
  HRESULT IsDiscontinuity() override;
  HRESULT SetDiscontinuity(BOOL discontinuity) override;

 protected:
  CSampleProperties() = default;
  ~CSampleProperties() = default;
  // Clears the times and the flags.
  void ClearProperties();

 private:
  // Belong to whoever holds the sample; one thread at a time.
  REFERENCE_TIME start_ = 0;
  REFERENCE_TIME end_ = 0;
  bool hasStart_ = false;
  bool hasEnd_ = false;
  bool syncPoint_ = false;
  bool preroll_ = false;
  bool discontinuity_ = false;
};

}  // namespace quorbel::dshow
