/*
 * A resizable window, sized to fit the screen, that borrows a widget through Hold and hands it
 * back through Returned when it closes.
 */
#include "large_preview.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace quorbel::window {

namespace {

// A 16:9 picture of 800 x 450 with the controls under it, on screens that have room for it.
constexpr QSize kFirstSize(816, 520);

}  // namespace

LargePreview::LargePreview(QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Large Preview"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
  setSizeGripEnabled(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  QSize size = kFirstSize;
  if (const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
  resize(size);
}

void LargePreview::Hold(QWidget* controls) {
  held_ = controls;
  layout()->addWidget(controls);
  controls->show();
}

void LargePreview::done(int result) {
  QWidget* const controls = held_;
  // held_ is cleared before the signal, so Held() is null inside its handlers. removeWidget only
  // takes the widget out of the layout, so the receiver must give it its new parent.
  held_ = nullptr;
  if (controls != nullptr) {
    layout()->removeWidget(controls);
    emit Returned(controls);
  }
  QDialog::done(result);
}

}  // namespace quorbel::window
