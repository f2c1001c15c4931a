/*
 * Chooses a renderer per stream kind. Video goes to a picture renderer when a target exists, and
 * audio to the sound device when one opens. Otherwise a null renderer of that kind is used.
 */
#include "device_renderers.h"

#include "audio_sink_renderer.h"
#include "null_renderer.h"
#include "picture_renderer.h"

namespace quorbel::renderers {

ComPtr<CBaseRenderer> DeviceRendererFactory::MakeRenderer(bool video) {
  if (video) {
    if (pictures_ != nullptr) return ComPtr<CBaseRenderer>(new CPictureRenderer(pictures_));
    return ComPtr<CBaseRenderer>(new player::CNullRenderer(true));
  }
  if (sound_) {
    // Open returns null when there is no device or the sink cannot start, which falls through to
    // the null renderer.
    if (std::unique_ptr<SoundOutput> output = SoundOutput::Open()) {
      return ComPtr<CBaseRenderer>(new CAudioSinkRenderer(std::move(output)));
    }
  }
  return ComPtr<CBaseRenderer>(new player::CNullRenderer(false));
}

}  // namespace quorbel::renderers
