/*
 * Puts the engine's Player inside a widget. The members are built in order: the VideoWidget, then
 * a renderer factory bound to it, then the Player on that factory.
 */
#include "preview_player.h"

#include <QVBoxLayout>

#include "device_renderers.h"
#include "video_widget.h"

namespace quorbel::window {

PreviewPlayer::PreviewPlayer(QWidget* parent, com::Registry registry)
    : QWidget(parent),
      video_(new VideoWidget(this)),
      renderers_(std::make_unique<renderers::DeviceRendererFactory>(video_, true)),
      player_(std::make_unique<player::Player>(std::move(registry), *renderers_)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(video_);
  setAccessibleName(tr("Preview player"));
}

PreviewPlayer::~PreviewPlayer() {
  // Tears the player down explicitly, before the factory and before the QWidget base deletes its
  // child video widget.
  player_.reset();
}

void PreviewPlayer::SetFileName(const std::string& file) {
  player_->SetFileName(file);
  // Clears after the file changes so the old picture does not stay on screen.
  video_->Clear();
}

void PreviewPlayer::Play() {
  player_->Play();
}

void PreviewPlayer::Pause() {
  player_->Pause();
}

void PreviewPlayer::Stop() {
  player_->Stop();
  video_->Clear();
}

}  // namespace quorbel::window
