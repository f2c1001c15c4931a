/*
 * Gives the null renderer its type check: it accepts only decoded frames of the major type it was
 * built for, refusing compressed packets and frames of the other kind.
 */
#include "null_renderer.h"

#include "media_types.h"

namespace quorbel::player {

bool IsDecodedFrames(const CMediaType& type, bool video) {
  return type.majortype == (video ? MEDIATYPE_Video : MEDIATYPE_Audio) &&
         type.subtype == MEDIASUBTYPE_DecodedFrames;
}

CNullRenderer::CNullRenderer(bool video)
    : CBaseRenderer(video ? u"Null Video Renderer" : u"Null Audio Renderer", CLSID_NullRenderer),
      video_(video) {}

HRESULT CNullRenderer::CheckMediaType(const CMediaType* type) {
  return IsDecodedFrames(*type, video_) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

}  // namespace quorbel::player
