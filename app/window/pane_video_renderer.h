// CPaneVideoRenderer ("Video Renderer"): presents decoded video frames in a VideoWidget. Each
// frame is converted (engine/media's picture converter) straight to the size the widget's
// frame area has for the frame's display aspect, in the widget's 32-bit RGB, so painting only
// copies it.
#pragma once

#include "dshow/base_renderer.h"
#include "media/picture_converter.h"

namespace quorbel::window {

class VideoWidget;

inline constexpr dshow::CLSID CLSID_PaneVideoRenderer =
    dshow::MakeGuid("{5A3C1E70-2F4B-4C1D-9E21-6B8D0F3A7C50}");

class CPaneVideoRenderer final : public dshow::CBaseRenderer {
 public:
  // `widget` must outlive every graph the renderer is in.
  explicit CPaneVideoRenderer(VideoWidget* widget);
  dshow::HRESULT CheckMediaType(const dshow::CMediaType* type) override;
  dshow::HRESULT DoRenderSample(dshow::IMediaSample* sample) override;

 private:
  VideoWidget* const widget_;
  media::PictureConverter converter_{SWS_BILINEAR};  // the streaming thread's
};

}  // namespace quorbel::window
