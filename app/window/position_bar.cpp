#include "position_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <algorithm>
#include <limits>

namespace quorbel::window {

namespace {

constexpr int kFollowIntervalMs = 250;
constexpr int kKeyStepMs = 5000;
constexpr int kPageStepMs = 30000;

// A left click on the groove puts the handle there (and starts a drag), as media players do,
// rather than stepping a page towards the click.
class JumpingSliderStyle final : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    if (hint == SH_Slider_AbsoluteSetButtons) return Qt::LeftButton;
    return QProxyStyle::styleHint(hint, option, widget, returned);
  }
};

int Milliseconds(double seconds) {
  return static_cast<int>(std::clamp(seconds * 1000.0, 0.0, double{std::numeric_limits<int>::max()}));
}

// "m:ss", or "h:mm:ss" from an hour on.
QString ClockText(int milliseconds) {
  const int seconds = milliseconds / 1000;
  const QString secondsText = QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
  if (seconds < 3600) return QStringLiteral("%1:%2").arg(seconds / 60).arg(secondsText);
  return QStringLiteral("%1:%2:%3")
      .arg(seconds / 3600)
      .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(secondsText);
}

}  // namespace

PositionBar::PositionBar(player::Player& player, QWidget* parent)
    : QWidget(parent),
      player_(player),
      slider_(new QSlider(Qt::Horizontal, this)),
      timeText_(new QLabel(this)),
      follow_(new QTimer(this)) {
  // Owned by the bar, so that it outlives the slider.
  auto* style = new JumpingSliderStyle();
  style->setParent(this);
  slider_->setStyle(style);
  slider_->setRange(0, 0);
  slider_->setSingleStep(kKeyStepMs);
  slider_->setPageStep(kPageStepMs);
  slider_->setFocusPolicy(Qt::StrongFocus);
  slider_->setAccessibleName(tr("Position"));
  timeText_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  timeText_->setAccessibleName(tr("Time"));

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  row->addWidget(slider_, 1);
  row->addWidget(timeText_);

  // While the handle is held, the text shows where it would seek to.
  connect(slider_, &QSlider::sliderMoved, this, [this](int value) { ShowTime(value, slider_->maximum()); });
  connect(slider_, &QSlider::sliderReleased, this, [this] { SeekTo(slider_->value()); });
  // A press puts the handle under the mouse before the slider counts as held.
  slider_->installEventFilter(this);
  connect(slider_, &QSlider::valueChanged, this, [this](int value) {
    if (!mouseHeld_ && !slider_->isSliderDown()) SeekTo(value);
  });
  connect(follow_, &QTimer::timeout, this, &PositionBar::Refresh);
  follow_->start(kFollowIntervalMs);
  Refresh();
}

bool PositionBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == slider_ &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick ||
       event->type() == QEvent::MouseButtonRelease)) {
    mouseHeld_ = static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton;
  }
  return QWidget::eventFilter(watched, event);
}

void PositionBar::SeekBy(double seconds) {
  if (!isEnabled() || !player_.Loaded()) return;
  if (player_.Seek(player_.PositionSeconds() + seconds)) Refresh();
}

void PositionBar::SeekTo(int milliseconds) {
  if (!isEnabled() || !player_.Loaded()) return;
  player_.Seek(milliseconds / 1000.0);
  Refresh();
}

void PositionBar::Refresh() {
  if (slider_->isSliderDown()) return;
  const double durationSeconds = player_.DurationSeconds();
  durationKnown_ = durationSeconds > 0;
  const int durationMs = Milliseconds(durationSeconds);
  const int positionMs = player_.Loaded() ? Milliseconds(player_.PositionSeconds()) : 0;
  if (durationMs != slider_->maximum()) {
    // As wide as the text gets for this file, so that the slider does not shift as it plays.
    timeText_->setMinimumWidth(
        timeText_->fontMetrics().horizontalAdvance(TimeTextFor(durationMs, durationMs)));
  }
  {
    const QSignalBlocker quiet(slider_);
    slider_->setRange(0, durationMs);
    slider_->setValue(positionMs);
  }
  ShowTime(positionMs, durationMs);
}

QString PositionBar::TimeTextFor(int positionMs, int durationMs) const {
  // Without a length (nothing loaded, or a file whose splitter does not tell) only the position.
  if (!durationKnown_) return ClockText(positionMs);
  return tr("%1 / %2", "preview position / length").arg(ClockText(positionMs), ClockText(durationMs));
}

void PositionBar::ShowTime(int positionMs, int durationMs) {
  timeText_->setText(TimeTextFor(positionMs, durationMs));
}

}  // namespace quorbel::window
