// CNullRenderer ("Null Video Renderer", "Null Audio Renderer"): takes decoded frames of one
// major type and presents them in time to nothing. A player without a window or without a
// sound device, the tests and the benchmarks play into these; the counts of the renderer base
// tell what arrived and when.
#pragma once

#include "dshow/base_renderer.h"

namespace quorbel::player {

using namespace quorbel::dshow;

inline constexpr CLSID CLSID_NullRenderer = MakeGuid("{5A3C1E70-2F4B-4C1D-9E21-6B8D0F3A7C40}");

class CNullRenderer final : public CBaseRenderer {
 public:
  explicit CNullRenderer(bool video);
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT DoRenderSample(IMediaSample*) override { return S_OK; }
  bool DropsLateSamples() const override { return video_; }

 private:
  const bool video_;
};

// Whether `type` is decoded frames of video (or of audio, with `video` false).
bool IsDecodedFrames(const CMediaType& type, bool video);

}  // namespace quorbel::player
