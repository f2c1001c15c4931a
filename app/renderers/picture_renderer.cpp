/*
 * Converts each decoded video frame once into an RGB32 QImage sized by the target for the frame's
 * display aspect. PrepareSample does the conversion ahead, and DoRenderSample hands that picture
 * to the target. It reconverts only if a different frame arrives than the one prepared.
 */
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

namespace {

const AVFrame* FrameOf(IMediaSample* sample) {
  ComPtr<player::ILibrarySample> library;
  sample->QueryInterface(player::IID_ILibrarySample, library.ReceiveVoid());
  const AVFrame* frame = library ? library->Frame() : nullptr;
  // A frame with no width or height counts as no frame.
  return frame != nullptr && frame->width > 0 && frame->height > 0 ? frame : nullptr;
}

}  // namespace

void CPictureRenderer::PrepareSample(IMediaSample* sample) {
  const AVFrame* frame = FrameOf(sample);
  // A frame that cannot be converted leaves a null picture, which DoRenderSample then skips.
  prepared_ = frame != nullptr ? Convert(*frame) : QImage();
  preparedFrame_ = frame;
}

HRESULT CPictureRenderer::DoRenderSample(IMediaSample* sample) {
  const AVFrame* frame = FrameOf(sample);
  if (frame == nullptr) return S_FALSE;
  // Pointer identity decides whether the prepared picture belongs to this sample; otherwise it is
  // converted now.
  if (frame != preparedFrame_) PrepareSample(sample);
  if (prepared_.isNull()) return S_FALSE;
  // The target shares the picture; the next one is converted into a new one.
  target_->ShowFrame(prepared_);
  return S_OK;
}

QImage CPictureRenderer::Convert(const AVFrame& frame) {
  // Display aspect is the pixel ratio times the sample aspect when that is valid. For example,
  // 720x576 with 16:15 gives 1.25 × 1.0667 ≈ 1.333.
  double aspect = static_cast<double>(frame.width) / frame.height;
  if (frame.sample_aspect_ratio.num > 0 && frame.sample_aspect_ratio.den > 0)
    aspect *= av_q2d(frame.sample_aspect_ratio);
  const QSize area = target_->FrameArea(aspect);
  QImage picture(area, QImage::Format_RGB32);
  if (picture.isNull()) return picture;
  media::PictureView target;
  target.data[0] = picture.bits();
  target.linesize[0] = static_cast<int>(picture.bytesPerLine());
  // Format_RGB32 holds 0xffRRGGBB words: B, G, R, A bytes on this little-endian machine.
  if (!converter_.Convert(media::ViewOf(frame), frame.width, frame.height,
                          static_cast<AVPixelFormat>(frame.format), target, area.width(), area.height(),
                          AV_PIX_FMT_BGRA)) {
    // A failed conversion returns a null picture, not the allocated one.
    return QImage();
  }
  return picture;
}

}  // namespace quorbel::renderers
