#include "preview_pane.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "preview_player.h"
#include "tool_strip.h"

namespace quorbel::window {

namespace {

QToolButton* PreviewButton(QWidget* parent, const QString& hint, const char* iconName,
                           QStyle::StandardPixmap fallback) {
  auto* button = new QToolButton(parent);
  button->setIcon(ThemeIcon(iconName, fallback));
  button->setMinimumSize(31, 29);
  button->setFocusPolicy(Qt::StrongFocus);
  SetHint(button, hint);
  return button;
}

}  // namespace

PreviewPane::PreviewPane(QWidget* parent, com::Registry registry) : QWidget(parent) {
  panelPlay_ = new QFrame(this);
  panelPlay_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panelPlay_->setMinimumSize(166, 122);
  panelPlay_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  panelPlay_->setAutoFillBackground(true);
  panelPlay_->setBackgroundRole(QPalette::Dark);
  panelPlay_->setAccessibleName(tr("Preview"));
  auto* slot = new QVBoxLayout(panelPlay_);
  slot->setContentsMargins(1, 1, 1, 1);
  moviePlayer1_ = new PreviewPlayer(panelPlay_, std::move(registry));
  slot->addWidget(moviePlayer1_);

  buttonPlay_ = PreviewButton(this, tr("Play"), "media-playback-start", QStyle::SP_MediaPlay);
  buttonPause_ = PreviewButton(this, tr("Pause"), "media-playback-pause", QStyle::SP_MediaPause);
  buttonStop_ = PreviewButton(this, tr("Stop"), "media-playback-stop", QStyle::SP_MediaStop);

  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(4);
  buttons->addStretch(1);
  for (QToolButton* button : {buttonPlay_, buttonPause_, buttonStop_}) buttons->addWidget(button);
  buttons->addStretch(1);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(panelPlay_, 1);
  column->addLayout(buttons);
}

}  // namespace quorbel::window
