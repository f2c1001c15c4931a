// PreviewPlayer: the player that fills the preview pane, with the four members the window uses:
// the file name, Play, Pause and Stop. It plays through the player's graph (app/player) into
// its VideoWidget; audio goes to a null renderer, so the system clock times the preview.
#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "com/registry.h"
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

  const player::Player& Engine() const { return *player_; }
  VideoWidget* Video() const { return video_; }

 private:
  class Renderers;

  VideoWidget* video_;
  std::unique_ptr<Renderers> renderers_;
  std::unique_ptr<player::Player> player_;
};

}  // namespace quorbel::window
