// WmvOutputPin: one output pin per stream the reader plays: the platform's queued single-type
// pin (the stream's compressed type, an output queue while active, seeking carried to the
// filter), asking downstream for 200 buffers of the stream's largest sample and delivering in
// batches of 10.
//
// The pin counts its own references: the filter's stream map holds one, and a pin that
// downstream still holds after its removal lives until that reference goes. The pin holds a
// reference on its filter for its whole life, so it can always reach it.
#pragma once

#include <atomic>

#include "com/com_ptr.h"
#include "dshow/queued_output_pin.h"

namespace quorbel::wmvparser {

using namespace quorbel::dshow;

class WmvParserFilter;

class WmvOutputPin final : public CQueuedOutputPin {
 public:
  // name: the stream's name; type: its compressed media type; maxSampleSize: its largest sample.
  WmvOutputPin(WmvParserFilter* filter, CCritSec* lock, const WCHAR* name, const CMediaType& type,
               DWORD maxSampleSize, HRESULT* hr);
  ~WmvOutputPin() override;

  ULONG NonDelegatingAddRef() override;
  ULONG NonDelegatingRelease() override;

  // Also marks the next sample as the pin's first.
  HRESULT Active() override;

  // Streaming side, called by the filter on the reader's threads.
  // True once after each activation: the pin's first sample since then.
  bool TakeFirstSample() { return firstSample_.exchange(false); }
  bool IsAudio() const { return StreamType().majortype == MEDIATYPE_Audio; }

 private:
  const ComPtr<IBaseFilter> parserReference_;
  std::atomic<bool> firstSample_{true};
};

}  // namespace quorbel::wmvparser
