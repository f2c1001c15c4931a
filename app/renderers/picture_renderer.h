// CPictureRenderer ("Video Renderer"): presents decoded video frames on a PictureTarget (the
// preview pane's widget, or an offscreen picture). Each frame is converted (engine/media's
// picture converter) straight to the size the target's frame area has for the frame's display
// aspect, in 32-bit RGB, so showing it only copies it.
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
  dshow::HRESULT DoRenderSample(dshow::IMediaSample* sample) override;
  // A paused preview (after a seek too) shows its picture.
  bool ShowsPausedSample() const override { return true; }

 private:
  PictureTarget* const target_;
  media::PictureConverter converter_{SWS_BILINEAR};  // the streaming thread's
};

}  // namespace quorbel::renderers
