#include "preview_player.h"

#include <QVBoxLayout>

#include "null_renderer.h"
#include "pane_video_renderer.h"
#include "video_widget.h"

namespace quorbel::window {

class PreviewPlayer::Renderers final : public player::RendererFactory {
 public:
  explicit Renderers(VideoWidget* video) : video_(video) {}
  dshow::ComPtr<dshow::CBaseRenderer> MakeRenderer(bool video) override {
    if (video) return dshow::ComPtr<dshow::CBaseRenderer>(new CPaneVideoRenderer(video_));
    return dshow::ComPtr<dshow::CBaseRenderer>(new player::CNullRenderer(false));
  }

 private:
  VideoWidget* const video_;
};

PreviewPlayer::PreviewPlayer(QWidget* parent, com::Registry registry)
    : QWidget(parent),
      video_(new VideoWidget(this)),
      renderers_(std::make_unique<Renderers>(video_)),
      player_(std::make_unique<player::Player>(std::move(registry), *renderers_)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(video_);
  setAccessibleName(QStringLiteral("Preview player"));
}

PreviewPlayer::~PreviewPlayer() {
  player_.reset();
}

void PreviewPlayer::SetFileName(const std::string& file) {
  player_->SetFileName(file);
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
