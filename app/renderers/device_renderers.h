// DeviceRendererFactory: the renderers of a player that shows and sounds: video on a
// PictureTarget, audio on the default sound device (which then times the graph). Without a
// target, or without a sound device (none, or its sink does not start: servers, CI), that kind
// goes to a null renderer and the system clock times the graph.
#pragma once

#include "picture_target.h"
#include "player.h"

namespace quorbel::renderers {

class DeviceRendererFactory final : public player::RendererFactory {
 public:
  // `pictures` (null: video into a null renderer) must outlive the renderers made. `sound`
  // false: audio into a null renderer.
  DeviceRendererFactory(PictureTarget* pictures, bool sound) : pictures_(pictures), sound_(sound) {}
  dshow::ComPtr<dshow::CBaseRenderer> MakeRenderer(bool video) override;

 private:
  PictureTarget* const pictures_;
  const bool sound_;
};

}  // namespace quorbel::renderers
