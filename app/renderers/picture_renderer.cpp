#include "picture_renderer.h"

#include <QImage>

#include "library_sample.h"
#include "null_renderer.h"

namespace quorbel::renderers {

using namespace quorbel::dshow;

CPictureRenderer::CPictureRenderer(PictureTarget* target)
    : CBaseRenderer(u"Video Renderer", CLSID_PictureRenderer), target_(target) {}

HRESULT CPictureRenderer::CheckMediaType(const CMediaType* type) {
  return player::IsDecodedFrames(*type, true) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CPictureRenderer::DoRenderSample(IMediaSample* sample) {
  ComPtr<player::ILibrarySample> library;
  sample->QueryInterface(player::IID_ILibrarySample, library.ReceiveVoid());
  const AVFrame* frame = library ? library->Frame() : nullptr;
  if (frame == nullptr || frame->width <= 0 || frame->height <= 0) return S_FALSE;

  double aspect = static_cast<double>(frame->width) / frame->height;
  if (frame->sample_aspect_ratio.num > 0 && frame->sample_aspect_ratio.den > 0)
    aspect *= av_q2d(frame->sample_aspect_ratio);
  const QSize area = target_->FrameArea(aspect);
  QImage picture(area, QImage::Format_RGB32);
  if (picture.isNull()) return E_OUTOFMEMORY;
  media::PictureView target;
  target.data[0] = picture.bits();
  target.linesize[0] = static_cast<int>(picture.bytesPerLine());
  // Format_RGB32 holds 0xffRRGGBB words: B, G, R, A bytes on this little-endian machine.
  if (!converter_.Convert(media::ViewOf(*frame), frame->width, frame->height,
                          static_cast<AVPixelFormat>(frame->format), target, area.width(), area.height(),
                          AV_PIX_FMT_BGRA)) {
    return S_FALSE;
  }
  target_->ShowFrame(std::move(picture));
  return S_OK;
}

}  // namespace quorbel::renderers
