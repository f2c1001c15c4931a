/*
 * Builds the preview pane and moves its controls between the pane and the large preview. controls_
 * holds the sunken frame with the player, the position bar and the buttons; a placeholder label in
 * the same layout stays hidden until the large preview is open. OpenLargePreview hands controls_
 * to LargePreview and shows the placeholder. When LargePreview emits Returned, TakeBack puts the
 * controls back at the top of the layout and hides the placeholder. large_ is non-null only from
 * OpenLargePreview until TakeBack. An event filter on the player handles its double clicks, the
 * focus ring and the Left and Right keys.
 */
#include "preview_pane.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "large_preview.h"
#include "position_bar.h"
#include "preview_player.h"
#include "tool_strip.h"

namespace quorbel::window {

namespace {

// Each arrow key press seeks by this much through PositionBar::SeekBy, which does nothing while
// the bar is disabled or nothing is loaded.
constexpr double kKeySeekSeconds = 5;

// Creates one of the transport buttons: a set minimum size, focusable by both tab and click, with
// its hint set.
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
  controls_ = new QWidget(this);
  panelPlay_ = new QFrame(controls_);
  panelPlay_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // The placeholder label reuses this minimum size, so the pane keeps its size when the two are
  // swapped.
  panelPlay_->setMinimumSize(166, 122);
  panelPlay_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  panelPlay_->setAutoFillBackground(true);
  // The filter switches this to Highlight while the player has the focus; through the 1-pixel
  // margins below, that shows as a ring around the picture.
  panelPlay_->setBackgroundRole(QPalette::Dark);
  panelPlay_->setAccessibleName(tr("Preview"));
  auto* slot = new QVBoxLayout(panelPlay_);
  slot->setContentsMargins(1, 1, 1, 1);
  moviePlayer1_ = new PreviewPlayer(panelPlay_, std::move(registry));
  // A click gives the picture the focus, for the arrow keys.
  moviePlayer1_->setFocusPolicy(Qt::StrongFocus);
  // The filter is on the player, not the frame, because the player is the widget that gets the
  // double clicks, the focus and the keys.
  moviePlayer1_->installEventFilter(this);
  slot->addWidget(moviePlayer1_);

  // The bar drives the player's engine directly; PreviewController never sees its seeks.
  position_ = new PositionBar(moviePlayer1_->Engine(), controls_);
  buttonPlay_ = PreviewButton(controls_, tr("Play"), "media-playback-start", QStyle::SP_MediaPlay);
  buttonPause_ = PreviewButton(controls_, tr("Pause"), "media-playback-pause", QStyle::SP_MediaPause);
  buttonStop_ = PreviewButton(controls_, tr("Stop"), "media-playback-stop", QStyle::SP_MediaStop);

  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(4);
  buttons->addStretch(1);
  for (QToolButton* button : {buttonPlay_, buttonPause_, buttonStop_}) buttons->addWidget(button);
  buttons->addStretch(1);

  auto* column = new QVBoxLayout(controls_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(panelPlay_, 1);
  column->addWidget(position_);
  column->addLayout(buttons);

  elsewhere_ = new QLabel(tr("Playing in the large preview"), this);
  elsewhere_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  elsewhere_->setAlignment(Qt::AlignCenter);
  elsewhere_->setWordWrap(true);
  elsewhere_->setMinimumSize(panelPlay_->minimumSize());
  elsewhere_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  elsewhere_->hide();

  auto* pane = new QVBoxLayout(this);
  pane->setContentsMargins(0, 0, 0, 0);
  pane->addWidget(controls_, 1);
  // Both widgets get stretch 1, but only one of them is visible at a time.
  pane->addWidget(elsewhere_, 1);
}

void PreviewPane::OpenLargePreview() {
  if (large_ != nullptr) {
    large_->raise();
    large_->activateWindow();
    return;
  }
  large_ = new LargePreview(this);
  // The window deletes itself when it closes; the pointer is cleared only in TakeBack, when
  // Returned arrives.
  large_->setAttribute(Qt::WA_DeleteOnClose);
  connect(large_, &LargePreview::Returned, this, &PreviewPane::TakeBack);
  elsewhere_->show();
  large_->Hold(controls_);
  large_->show();
  // Gives the picture the focus so that the arrow keys seek at once in the new window.
  moviePlayer1_->setFocus();
}

void PreviewPane::TakeBack(QWidget* controls) {
  // Cleared first, so that the next double click asks for a new large preview instead of closing
  // one that is gone.
  large_ = nullptr;
  controls->setParent(this);
  // Index 0 puts the controls back above the placeholder, as the constructor placed them. The cast
  // relies on the pane's layout being the QVBoxLayout built in the constructor.
  static_cast<QVBoxLayout*>(layout())->insertWidget(0, controls, 1);
  controls->show();
  elsewhere_->hide();
}

bool PreviewPane::eventFilter(QObject* watched, QEvent* event) {
  if (watched != moviePlayer1_) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::MouseButtonDblClick) {
    // In the large preview a double click closes it again.
    if (large_ != nullptr) {
      large_->close();
    } else {
      emit LargePreviewRequested();
    }
    // The double click is consumed in both cases, so the player never handles it itself.
    return true;
  }
  // There is no return here: focus events still go on to the player's normal handling.
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
    // The ring around the picture shows where the arrow keys go.
    panelPlay_->setBackgroundRole(event->type() == QEvent::FocusIn ? QPalette::Highlight : QPalette::Dark);
  }
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
      // Left gives SeekBy(-5) and Right gives SeekBy(5); the key is consumed so the player does
      // not act on it as well.
      position_->SeekBy(key == Qt::Key_Left ? -kKeySeekSeconds : kKeySeekSeconds);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace quorbel::window
