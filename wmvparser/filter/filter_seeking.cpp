// The filter's side of seeking: moving the reader (CSeekingPositions keeps the role, positions and rate).
#include "filter/wmv_parser_filter.h"

namespace quorbel::wmvparser {

HRESULT WmvParserFilter::Seek(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  const CAutoLock lock(filterLock_);
  const bool playing = !IsStopped();
  if (playing) {
    const std::vector<ComPtr<WmvOutputPin>> pins = OutputPins();
    for (const ComPtr<WmvOutputPin>& pin : pins) pin->DeliverBeginFlush();
    StopReader();
    endOfStreamSent_.store(false);
    for (const ComPtr<WmvOutputPin>& pin : pins) pin->DeliverEndFlush();
  }
  RecordSegment(start, stop, rate);
  // While stopped the next pause starts the reader at the new start.
  return playing ? StartReader() : S_OK;
}

}  // namespace quorbel::wmvparser
