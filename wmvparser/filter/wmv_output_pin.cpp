/*
 * Builds each output pin on the platform's queued output pin, with a queue shape taken from the
 * stream's largest sample. The pin keeps a reference on the filter for its whole life and counts
 * its own references. Each activation re-arms the first-sample flag.
 */
#include "filter/wmv_output_pin.h"

#include "filter/wmv_parser_filter.h"

namespace quorbel::wmvparser {

namespace {

constexpr QueueShape QueueShapeFor(DWORD maxSampleSize) {
  return QueueShape{200, static_cast<LONG>(maxSampleSize), 10, true};
}

}  // namespace

WmvOutputPin::WmvOutputPin(WmvParserFilter* filter, CCritSec* lock, const WCHAR* name, const CMediaType& type,
                           DWORD maxSampleSize, HRESULT* hr)
    : CQueuedOutputPin(filter, filter, lock, name, type, QueueShapeFor(maxSampleSize), hr),
      parserReference_(static_cast<IBaseFilter*>(filter)) {}

WmvOutputPin::~WmvOutputPin() = default;

ULONG WmvOutputPin::NonDelegatingAddRef() {
  return CUnknown::NonDelegatingAddRef();
}

ULONG WmvOutputPin::NonDelegatingRelease() {
  return CUnknown::NonDelegatingRelease();
}

HRESULT WmvOutputPin::Active() {
  firstSample_.store(true);
  return CQueuedOutputPin::Active();
}

}  // namespace quorbel::wmvparser
