#include "application_setup.h"

#include <QApplication>
#include <QIcon>

#include "about_box.h"
#include "window_config.h"

namespace quorbel::window {

void SetUpApplication() {
  QApplication::setApplicationName(QStringLiteral("Quorbel"));
  QApplication::setOrganizationName(QStringLiteral("Tamsery"));
  // Lets Wayland desktops match the window with its desktop entry and icon.
  QGuiApplication::setDesktopFileName(QString::fromLatin1(config::kApplicationId));
  // Desktops without an icon theme of their own still get pictures where the common theme has them.
  const QString fallback = QIcon::fallbackThemeName();
  if (fallback.isEmpty() || fallback == QStringLiteral("hicolor"))
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
  QApplication::setWindowIcon(ProgramIcon());
}

}  // namespace quorbel::window
