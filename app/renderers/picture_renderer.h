// CPictureRenderer ("Video Renderer"): presents decoded video frames on a PictureTarget (the
// preview pane's widget, or an offscreen picture). Each frame is converted (engine/media's
// picture converter) straight to the size the target's frame area has for the frame's display
// aspect, in 32-bit RGB, so showing it only copies it. The conversion is done as the frame
// arrives, before the renderer waits for its time, so that the picture is shown at its time.
#pragma once

#include "dshow/base_renderer.h"
#include "media/picture_converter.h"
#include "picture_target.h"

namespace quorbel::renderers {

inline constexpr dshow::CLSID CLSID_PictureRenderer =
    dshow::MakeGuid("{5A3C1E70-2F4B-4C1D-9E21-6B8D0F3A7C50}");

class CPictureRenderer final : public dshow::CBaseRenderer {
 public:
  // `target` must outlive every graph the renderer is in.
  explicit CPictureRenderer(PictureTarget* target);
  dshow::HRESULT CheckMediaType(const dshow::CMediaType* type) override;
  void PrepareSample(dshow::IMediaSample* sample) override;
  dshow::HRESULT DoRenderSample(dshow::IMediaSample* sample) override;
  // A paused preview (after a seek too) shows its picture.
  bool ShowsPausedSample() const override { return true; }

 private:
  // The frame's picture for the target; null when it cannot be converted.
  QImage Convert(const AVFrame& frame);

  PictureTarget* const target_;
  // The streaming thread's.
  media::PictureConverter converter_{SWS_BILINEAR};
  const AVFrame* preparedFrame_ = nullptr;  // the frame `prepared_` shows
  QImage prepared_;
};

}  // namespace quorbel::renderers
