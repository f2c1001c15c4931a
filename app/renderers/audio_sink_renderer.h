// CAudioSinkRenderer ("Audio Renderer"): plays decoded audio on the default sound device and is
// the graph's reference clock (its SoundOutput's device clock, answered for IReferenceClock).
// Each block of samples is converted to the device's format and queued kPresentAhead before
// its time, so that the device never waits for it; the clock then follows what the device has
// actually played, and video is presented by it. The end of stream is signalled once the
// device has played the last block, so that the tail is heard.
#pragma once

#include <memory>
#include <vector>

#include "dshow/base_renderer.h"
#include "media/sample_buffer.h"
#include "media/sample_converter.h"
#include "sound_output.h"

namespace quorbel::renderers {

inline constexpr CLSID CLSID_AudioSinkRenderer = MakeGuid("{5A3C1E70-2F4B-4C1D-9E21-6B8D0F3A7C51}");

class CAudioSinkRenderer final : public CBaseRenderer {
 public:
  static constexpr REFERENCE_TIME kPresentAhead = 200 * kUnitsPerMs;

  explicit CAudioSinkRenderer(std::unique_ptr<SoundOutput> output);
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;

  HRESULT Stop() override;
  HRESULT Pause() override;
  HRESULT Run(REFERENCE_TIME start) override;

  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT DoRenderSample(IMediaSample* sample) override;
  bool DropsLateSamples() const override { return false; }
  REFERENCE_TIME PresentAhead() const override { return kPresentAhead; }
  REFERENCE_TIME UnplayedTime() override { return output_->UnplayedTime(); }
  // A seek: what the device still holds is of the old position. The clock stands (the graph
  // is paused for a seek) and runs on from the new segment's start when the graph runs again.
  void OnFlushed() override { output_->Reset(); }

  SoundOutput& Output() { return *output_; }

 private:
  const std::unique_ptr<SoundOutput> output_;
  // The streaming thread's.
  media::SampleConverter converter_;
  media::SampleBuffer converted_;
  std::vector<const uint8_t*> planes_;
};

}  // namespace quorbel::renderers
