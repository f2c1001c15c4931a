// PreviewPlayer: the player that fills the preview pane, with the four members the window uses:
// the file name, Play, Pause and Stop, and the player itself (Engine), whose position, length and
// seeking the pane's position bar shows and moves. It plays through the player's graph (app/player) into its
// VideoWidget and the default sound device, whose clock times the preview (the system clock does where there
// is no sound device).
#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "com/registry.h"
#include "device_renderers.h"
#include "player.h"
#include "preview_controller.h"

namespace quorbel::window {

class VideoWidget;

class PreviewPlayer : public QWidget, public PreviewControl {
  Q_OBJECT

 public:
  explicit PreviewPlayer(QWidget* parent = nullptr, com::Registry registry = com::Registry::Default());
  // Stops playback before the picture goes.
  ~PreviewPlayer() override;

  void SetFileName(const std::string& file) override;
  void Play() override;
  void Pause() override;
  // Stops, releases the file and shows black.
  void Stop() override;

  player::Player& Engine() { return *player_; }
  const player::Player& Engine() const { return *player_; }
  VideoWidget* Video() const { return video_; }

 private:
  VideoWidget* video_;
  std::unique_ptr<renderers::DeviceRendererFactory> renderers_;
  std::unique_ptr<player::Player> player_;
};

}  // namespace quorbel::window
